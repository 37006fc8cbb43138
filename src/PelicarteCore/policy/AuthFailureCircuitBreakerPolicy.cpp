/*
 * Extends or resets a run of rejected logins and tells when it reaches the threshold; the caller
 * keeps the count and passes it back in.
 */
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"

#include <algorithm>

namespace pelicarte {

int AuthFailureCircuitBreakerPolicy::consecutiveAuthFailures(
    const std::optional<ConnectionFailureCategory>& afterCategory, int previous) const {
    // A negative count is taken as 0, so -3 becomes 1.
    return afterCategory == ConnectionFailureCategory::authenticationFailed
               ? std::max(previous, 0) + 1
               : 0;
}

bool AuthFailureCircuitBreakerPolicy::shouldPause(int consecutiveAuthFailures) const {
    return consecutiveAuthFailures >= pauseThreshold;
}

} // namespace pelicarte
