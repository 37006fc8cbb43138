/*
 * Limits automatic reattaches by count: with maxAutoAttempts 4 and backoffs {500, 2000}, counts 0
 * to 3 wait 500, 2000, 2000 and 2000 ms.
 */
#include "PelicarteCore/policy/SessionReattachPolicy.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte {

SessionReattachPolicy::Decision SessionReattachPolicy::decide(int attemptsAlreadyMade) const {
    if (attemptsAlreadyMade < 0 || attemptsAlreadyMade >= maxAutoAttempts)
        return {false, 0};
    return {true, policy::backoffAt(backoffsMs, attemptsAlreadyMade)};
}

} // namespace pelicarte
