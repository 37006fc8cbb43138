#pragma once

#include "PelicarteCore/presentation/PresentationLease.h"

namespace pelicarte {

// A started attempt: its lease and the projection to show now.
struct PresentationClaim {
    PresentationLease lease;
    ServerPresentationProjection projection;
};

} // namespace pelicarte
