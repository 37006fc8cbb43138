/*
 * Allows a recovery when none came before or the minimum interval has passed, and otherwise
 * answers with the seconds still to wait.
 */
#include "PelicarteCore/channel/OverflowRecoveryPolicy.h"

namespace pelicarte {

OverflowRecoveryPolicy::Verdict
OverflowRecoveryPolicy::decide(const QDateTime& now,
                               const std::optional<QDateTime>& lastRecoveryAt) {
    if (!lastRecoveryAt)
        return RecoverNow{};
    const double elapsed = double(lastRecoveryAt->msecsTo(now)) / 1000.0;
    if (elapsed >= minIntervalSeconds)
        return RecoverNow{};
    // With 12.5 s elapsed, the wait is 30.0 - 12.5 = 17.5 s.
    return DeferBy{minIntervalSeconds - elapsed};
}

} // namespace pelicarte
