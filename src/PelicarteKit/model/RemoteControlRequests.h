#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"
#include "PelicarteKit/model/RemoteControlSelectIntent.h"

#include <optional>

namespace pelicarte {

// The remote-control channel's requests to the main windows, and which of them a window took.
struct RemoteControlRequests : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<std::optional<RemoteControlSelectIntent>> remoteControlSelectIntent{model, {}};
    // The greatest token any window claimed; 0 before the first claim.
    qint64 greatestClaimedToken = 0;
};

} // namespace pelicarte
