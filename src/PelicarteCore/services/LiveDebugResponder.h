#pragma once

#include "PelicarteCore/services/AppStateSnapshot.h"
#include "PelicarteCore/services/LiveDebugRequest.h"
#include "PelicarteCore/services/LiveDebugResponse.h"

namespace pelicarte::LiveDebugResponder {

// Answers one support question from the snapshot alone; every text that leaves the device is
// scrubbed first. Pure.
LiveDebugResponse respond(const LiveDebugRequest& request, const AppStateSnapshot& snapshot);

} // namespace pelicarte::LiveDebugResponder
