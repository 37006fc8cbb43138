/*
 * Checks when recovery may be armed again, given three flags, the time of the previous re-arm and
 * the current time.
 */
#include "PelicarteCore/policy/ConnectionRecoveryPolicy.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::at;
using pelicarte::testing::t0;

TEST(ConnectionRecoveryPolicy, ReArmIntervalIsInclusive) {
    const ConnectionRecoveryPolicy policy{30};
    EXPECT_TRUE(policy.decide(true, true, false, std::nullopt, t0).shouldReArm);
    // Exactly 30 s after the last re-arm is enough; one millisecond less is not. A missing last
    // time skips the wait.
    EXPECT_TRUE(policy.decide(true, true, false, t0, at(30)).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, false, t0, at(29.999)).shouldReArm);
    EXPECT_FALSE(policy.decide(false, true, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, false, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, true, std::nullopt, t0).shouldReArm);
}
