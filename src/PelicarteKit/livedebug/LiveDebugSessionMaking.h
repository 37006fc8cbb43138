#pragma once

#include "PelicarteKit/livedebug/LiveDebugSessionCallbacks.h"

#include <memory>

namespace pelicarte {

class LiveDebugSessioning;

// Makes the one live-debug session of the model from the callbacks the model hands it.
class LiveDebugSessionMaking {
public:
    virtual std::unique_ptr<LiveDebugSessioning>
    makeSession(LiveDebugSessionCallbacks callbacks) = 0;

protected:
    ~LiveDebugSessionMaking() = default;
};

} // namespace pelicarte
