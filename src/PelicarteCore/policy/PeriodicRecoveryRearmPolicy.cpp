/*
 * Turns a pane's state flags and its re-arm count into a decision with a delay.
 */
#include "PelicarteCore/policy/PeriodicRecoveryRearmPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

PeriodicRecoveryRearmPolicy::Decision PeriodicRecoveryRearmPolicy::decide(
    bool isAwaitingRecovery, bool sessionIsGone, bool hasSessionIdentity, bool aLoopAlreadyRunning,
    bool aTimerAlreadyPending, int periodicRearmsAlreadyScheduled) const {
    // An empty schedule means no re-arm here, whereas backoffAt() alone would return a zero delay.
    if (!isAwaitingRecovery || sessionIsGone || !hasSessionIdentity || aLoopAlreadyRunning ||
        aTimerAlreadyPending || periodicRearmsAlreadyScheduled < 0 ||
        delayScheduleSeconds.isEmpty())
        return {false, 0};
    // Delays {5, 30} give 5, 30 and 30 seconds for counts 0, 1 and 2.
    return {true, policy::backoffAt(delayScheduleSeconds, periodicRearmsAlreadyScheduled)};
}

} // namespace pelicarte
