/*
 * Checks the collapse rule by starting from the one combination that passes and then changing a
 * single argument in each later case.
 */
#include "PelicarteCore/policy/HideWhileWorking.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(HideWhileWorking, CollapsesOnlyWhenEveryConditionHolds) {
    // Arguments one, two and four must be true and the other three false. As these are plain
    // bools, a swapped pair would still compile.
    EXPECT_TRUE(HideWhileWorking::shouldCollapse(true, true, false, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, true, false, true));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, true, true, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, true, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, false, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, false, false, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(false, true, false, true, false, false));
}
