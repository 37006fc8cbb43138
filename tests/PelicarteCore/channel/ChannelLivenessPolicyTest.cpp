/*
 * Checks the policy's two decisions as plain calls: what to do about a silent channel, and how a
 * probe's outcome changes the timeout count.
 */
#include "PelicarteCore/channel/ChannelLivenessPolicy.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::at;
using pelicarte::testing::t0;

TEST(ChannelLivenessPolicy, ActionsAndProbeCounting) {
    using A = ChannelLivenessPolicy::Action;
    using O = ChannelLivenessPolicy::ProbeOutcome;
    const ChannelLivenessPolicy policy{10, 5, 3, 2};
    // Fresh input wins even over a count of 5; silence of exactly 10 s is no longer fresh.
    EXPECT_EQ(policy.action(at(9.9), t0, false, 5), A::aliveFreshInbound);
    EXPECT_EQ(policy.action(at(10), t0, false, 0), A::probe);
    EXPECT_EQ(policy.action(at(10), t0, true, 0), A::waitQuietly);
    EXPECT_EQ(policy.action(at(10), t0, true, 3), A::declareDead);
    // A negative count is treated as zero before the timeout is added.
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, -4), 1);
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, 2), 3);
    EXPECT_EQ(policy.consecutiveTimeouts(O::failedButServerResponded, 2), 0);
    EXPECT_EQ(policy.consecutiveTimeouts(O::succeeded, 2), 0);
}
