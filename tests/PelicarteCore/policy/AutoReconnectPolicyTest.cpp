/*
 * Pins the reconnect decision against fixed times: the attempt number picks the delay, while the
 * attempt limit and the elapsed time can each refuse.
 */
#include "PelicarteCore/policy/AutoReconnectPolicy.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::at;
using pelicarte::testing::t0;

TEST(AutoReconnectPolicy, BoundsAndBackoff) {
    const AutoReconnectPolicy policy{3, {100, 200, 400}, 60};
    using D = AutoReconnectPolicy::Decision;
    // The attempt number indexes the delay list: 0 gives 100 and 2 gives 400.
    EXPECT_EQ(policy.decide(true, 0, t0, at(1)), (D{true, 100}));
    EXPECT_EQ(policy.decide(true, 2, t0, at(1)), (D{true, 400}));
    EXPECT_EQ(policy.decide(true, 3, t0, at(1)), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, -1, t0, at(1)), (D{false, 0}));
    EXPECT_EQ(policy.decide(false, 0, t0, at(1)), (D{false, 0}));
    // Reaching the time bound ends the reconnects; a clock that went back does not.
    EXPECT_EQ(policy.decide(true, 0, t0, at(60)), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, 0, t0, at(59.999)), (D{true, 100}));
    EXPECT_EQ(policy.decide(true, 0, t0, at(-5)), (D{true, 100}));

    const AutoReconnectPolicy longer{10, {100, 200, 400}, 60};
    // Past the end of the list the last delay repeats, so attempts 3 and 9 both wait 400.
    EXPECT_EQ(longer.decide(true, 3, t0, at(1)), (D{true, 400}));
    EXPECT_EQ(longer.decide(true, 9, t0, at(1)), (D{true, 400}));
    // An empty list means no wait, not no reconnect.
    const AutoReconnectPolicy noBackoff{10, {}, 60};
    EXPECT_EQ(noBackoff.decide(true, 4, t0, at(1)), (D{true, 0}));
}
