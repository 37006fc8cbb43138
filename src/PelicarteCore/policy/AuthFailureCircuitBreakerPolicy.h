#pragma once

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"

#include <optional>

namespace pelicarte {

// Pauses automatic reconnects to a server after a run of rejected logins.
struct AuthFailureCircuitBreakerPolicy {
    int pauseThreshold;

    // An absent category is a successful connection; anything but a rejected login breaks the run.
    int consecutiveAuthFailures(const std::optional<ConnectionFailureCategory>& afterCategory,
                                int previous) const;
    bool shouldPause(int consecutiveAuthFailures) const;
};

} // namespace pelicarte
