/*
 * Checks that re-arming goes on at the last delay however many attempts were made, unless a flag,
 * a negative count or an empty list forbids it.
 */
#include "PelicarteCore/policy/PeriodicRecoveryRearmPolicy.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(PeriodicRecoveryRearmPolicy, LastDelayRepeatsWithoutLimit) {
    const PeriodicRecoveryRearmPolicy policy{{5, 15, 60}};
    using D = PeriodicRecoveryRearmPolicy::Decision;
    EXPECT_EQ(policy.decide(true, false, true, false, false, 0), (D{true, 5}));
    // Index 3 is past the three delays, so it takes 60, as does 1000.
    EXPECT_EQ(policy.decide(true, false, true, false, false, 3), (D{true, 60}));
    EXPECT_EQ(policy.decide(true, false, true, false, false, 1000), (D{true, 60}));
    EXPECT_EQ(policy.decide(true, false, true, false, false, -1), (D{false, 0}));
    // From here each case flips one of the five flags against the passing pattern true, false,
    // true, false, false.
    EXPECT_EQ(policy.decide(false, false, true, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, true, true, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, false, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, true, true, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, true, false, true, 0), (D{false, 0}));
    // Without delays there is nothing to schedule, so the answer is no rather than a wait of 0.
    EXPECT_EQ(PeriodicRecoveryRearmPolicy{{}}.decide(true, false, true, false, false, 0),
              (D{false, 0}));
}
