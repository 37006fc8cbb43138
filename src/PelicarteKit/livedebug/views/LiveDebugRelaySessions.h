#pragma once

#include "PelicarteKit/livedebug/LiveDebugSessionMaking.h"
#include "PelicarteKit/livedebug/views/LiveDebugSession.h"

namespace pelicarte {

// Sessions with support through the relay, each in the same environment.
class LiveDebugRelaySessions final : public LiveDebugSessionMaking {
public:
    explicit LiveDebugRelaySessions(LiveDebugSession::Environment environment = {})
        : m_environment(std::move(environment)) {}
    std::unique_ptr<LiveDebugSessioning> makeSession(LiveDebugSessionCallbacks callbacks) override;

private:
    const LiveDebugSession::Environment m_environment;
};

} // namespace pelicarte
