/*
 * Checks retry decisions against an attempt limit and a delay list.
 */
#include "PelicarteCore/policy/SessionReattachPolicy.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(SessionReattachPolicy, AttemptsAndBackoff) {
    using D = SessionReattachPolicy::Decision;
    const SessionReattachPolicy empty{2, {}};
    EXPECT_EQ(empty.decide(0), (D{true, 0}));
    EXPECT_EQ(empty.decide(2), (D{false, 0}));
    const SessionReattachPolicy policy{5, {500, 1000}};
    // Attempt 4 is past both delays, so the last one, 1000, repeats.
    EXPECT_EQ(policy.decide(4), (D{true, 1000}));
    EXPECT_EQ(policy.decide(-1), (D{false, 0}));
}
