#pragma once

#include "PelicarteCore/services/AppStateSnapshot.h"
#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include <chrono>
#include <functional>

namespace pelicarte {

// What the model hands the live-debug session it creates: the session's lifetime, the snapshot
// every query is answered from and the receiver of support's proposed changes.
struct LiveDebugSessionCallbacks {
    std::chrono::milliseconds sessionTTL{0};
    std::function<AppStateSnapshot()> snapshotProvider;
    std::function<void(const LiveDebugMutationProposal&)> onMutationProposal;
};

} // namespace pelicarte
