/*
 * Allows a repair when an artifact is seen and the debounce interval has passed since the last
 * one, whose time the caller keeps.
 */
#include "PelicarteCore/policy/DisplaySelfHealPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

DisplaySelfHealPolicy::Decision
DisplaySelfHealPolicy::decide(bool artifactDetected, const QDateTime& now,
                              const std::optional<QDateTime>& lastAutoHealAt) const {
    if (!artifactDetected)
        return {false};
    // A first repair has nothing to wait for.
    if (!lastAutoHealAt)
        return {true};
    return {policy::elapsedSeconds(*lastAutoHealAt, now) >= debounce};
}

} // namespace pelicarte
