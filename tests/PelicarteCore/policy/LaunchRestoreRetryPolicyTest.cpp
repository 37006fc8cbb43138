/*
 * Checks that retries stop at 10 s or after 3 attempts, whichever comes first.
 */
#include "PelicarteCore/policy/LaunchRestoreRetryPolicy.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::t0;

TEST(LaunchRestoreRetryPolicy, ElapsedBoundIsExclusive) {
    const LaunchRestoreRetryPolicy policy{3, 10};
    EXPECT_TRUE(policy.shouldRetry(0, t0, t0.addMSecs(9999)));
    EXPECT_FALSE(policy.shouldRetry(0, t0, t0.addSecs(10)));
    // No time has passed, so the attempt count alone refuses.
    EXPECT_FALSE(policy.shouldRetry(3, t0, t0));
}
