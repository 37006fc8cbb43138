/*
 * Checks that a repair runs at once when none came before, and otherwise waits the full 5 s: 4999
 * ms is too early.
 */
#include "PelicarteCore/policy/DisplaySelfHealPolicy.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::t0;

TEST(DisplaySelfHealPolicy, DebounceIsInclusive) {
    const DisplaySelfHealPolicy policy{5};
    EXPECT_TRUE(policy.decide(true, t0, std::nullopt).shouldRepair);
    EXPECT_TRUE(policy.decide(true, t0.addSecs(5), t0).shouldRepair);
    EXPECT_FALSE(policy.decide(true, t0.addMSecs(4999), t0).shouldRepair);
    EXPECT_FALSE(policy.decide(false, t0, std::nullopt).shouldRepair);
}
