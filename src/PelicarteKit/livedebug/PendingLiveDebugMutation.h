#pragma once

#include "PelicarteCore/services/LiveDebugMutationPlanner.h"

#include <QString>

namespace pelicarte {

// The one change proposed by support that waits for the user's decision.
struct PendingLiveDebugMutation {
    QString id;
    // The live-debug session the proposal arrived on.
    QString session;
    LiveDebugMutationPlanner::Plan plan;

    bool operator==(const PendingLiveDebugMutation&) const = default;
};

} // namespace pelicarte
