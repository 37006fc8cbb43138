/*
 * Checks that a login count grows on an authentication failure, drops to zero on the other
 * outcomes tried, and asks for a pause once it reaches the limit of 3.
 */
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(AuthFailureCircuitBreakerPolicy, CountsOnlyARunOfRejectedLogins) {
    const AuthFailureCircuitBreakerPolicy policy{3};
    using C = ConnectionFailureCategory;
    // A negative previous count is treated as zero, so one failure gives 1 and not -1.
    EXPECT_EQ(policy.consecutiveAuthFailures(C::authenticationFailed, -2), 1);
    EXPECT_EQ(policy.consecutiveAuthFailures(C::authenticationFailed, 2), 3);
    EXPECT_EQ(policy.consecutiveAuthFailures(C::unreachable, 2), 0);
    EXPECT_EQ(policy.consecutiveAuthFailures(std::nullopt, 2), 0);
    EXPECT_FALSE(policy.shouldPause(2));
    EXPECT_TRUE(policy.shouldPause(3));
}
