/*
 * Both budgets must hold: with maxRetries 3, counts 0 to 2 pass, and a clock set back extends the
 * time window.
 */
#include "PelicarteCore/policy/LaunchRestoreRetryPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

bool LaunchRestoreRetryPolicy::shouldRetry(int retriesAlreadyMade, const QDateTime& firstAttemptAt,
                                           const QDateTime& now) const {
    return retriesAlreadyMade < maxRetries &&
           policy::elapsedSeconds(firstAttemptAt, now) < maxTotalElapsed;
}

} // namespace pelicarte
