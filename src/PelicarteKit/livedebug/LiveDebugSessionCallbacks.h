#pragma once

#include "PelicarteKit/livedebug/LiveDebugSnapshotting.h"

#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pelicarte {

// What the model hands the live-debug session it creates: the session's lifetime, the snapshots
// every query is answered from (shared, since the session may outlive the model) and the receiver
// of support's proposed changes.
struct LiveDebugSessionCallbacks {
    std::chrono::milliseconds sessionTTL{0};
    std::shared_ptr<const LiveDebugSnapshotting> snapshots;
    std::function<void(const LiveDebugMutationProposal&)> onMutationProposal;
};

} // namespace pelicarte
