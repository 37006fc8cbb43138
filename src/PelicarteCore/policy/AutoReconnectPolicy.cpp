/*
 * Grants or refuses another reconnect attempt from the count and times the caller passes in,
 * keeping no state itself.
 */
#include "PelicarteCore/policy/AutoReconnectPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

AutoReconnectPolicy::Decision AutoReconnectPolicy::decide(bool wasUnexpectedDrop,
                                                          int attemptsAlreadyMade,
                                                          const QDateTime& firstDropAt,
                                                          const QDateTime& now) const {
    // Both limits are exclusive: with maxAttempts 5, a count of 4 still reconnects and 5 does not.
    // A negative count never reaches the backoff lookup.
    if (!wasUnexpectedDrop || attemptsAlreadyMade < 0 || attemptsAlreadyMade >= maxAttempts ||
        policy::elapsedSeconds(firstDropAt, now) >= maxTotalElapsed)
        return {false, 0};
    return {true, policy::backoffAt(backoffsMs, attemptsAlreadyMade)};
}

} // namespace pelicarte
