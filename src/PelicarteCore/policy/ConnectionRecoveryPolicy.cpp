/*
 * Decides whether a waiting pane may re-arm its recovery, from flags and a last re-arm time that
 * the caller keeps.
 */
#include "PelicarteCore/policy/ConnectionRecoveryPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

ConnectionRecoveryPolicy::Decision ConnectionRecoveryPolicy::decide(
    bool isAwaitingRecovery, bool hasSessionIdentity, bool aLoopAlreadyRunning,
    const std::optional<QDateTime>& lastReArmAt, const QDateTime& now) const {
    if (!isAwaitingRecovery || !hasSessionIdentity || aLoopAlreadyRunning)
        return {false};
    if (!lastReArmAt)
        return {true};
    // The interval is inclusive: with 5 seconds, exactly 5 elapsed re-arms.
    return {policy::elapsedSeconds(*lastReArmAt, now) >= minReArmInterval};
}

} // namespace pelicarte
