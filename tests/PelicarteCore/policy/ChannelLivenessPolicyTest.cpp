/*
 * Checks which action follows from the silence since the last inbound data, and how probe results
 * change the run of timeouts.
 */
#include "PelicarteCore/policy/ChannelLivenessPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

QDateTime at(double seconds) {
    return t0.addMSecs(qint64(seconds * 1000));
}

} // namespace

TEST(ChannelLivenessPolicy, ActionsAndProbeCounting) {
    using A = ChannelLivenessPolicy::Action;
    using O = ChannelLivenessPolicy::ProbeOutcome;
    const ChannelLivenessPolicy policy{10, 5, 3, 2};
    // Fresh data outweighs earlier timeouts: 9.9 s is under the 10 s limit, so even a count of 5
    // is ignored.
    EXPECT_EQ(policy.action(at(9.9), t0, false, 5), A::aliveFreshInbound);
    EXPECT_EQ(policy.action(at(10), t0, false, 0), A::probe);
    EXPECT_EQ(policy.action(at(10), t0, true, 0), A::waitQuietly);
    EXPECT_EQ(policy.action(at(10), t0, true, 3), A::declareDead);
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, -4), 1);
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, 2), 3);
    // A failed probe that the server answered still proves the link works, so the run restarts at
    // 0.
    EXPECT_EQ(policy.consecutiveTimeouts(O::failedButServerResponded, 2), 0);
    EXPECT_EQ(policy.consecutiveTimeouts(O::succeeded, 2), 0);
}
