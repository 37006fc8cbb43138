#pragma once

#include "PelicarteCore/services/AppStateSnapshot.h"

namespace pelicarte {

// The state every query of a live-debug session is answered from.
class LiveDebugSnapshotting {
public:
    virtual AppStateSnapshot liveDebugSnapshot() const = 0;

protected:
    ~LiveDebugSnapshotting() = default;
};

} // namespace pelicarte
