#pragma once

#include "PelicarteCore/presentation/PresentationLease.h"
#include "PelicarteCore/presentation/SessionWriteLease.h"

namespace pelicarte {

// One connection attempt, held by the operation that began it until it finishes or cancels it:
// the right to publish its outcome and the right to write its data into the model.
struct ConnectionStateAttempt {
    PresentationLease lease;
    SessionWriteLease dataLease;
};

} // namespace pelicarte
