/*
 * Checks with plain calls when a mouse event may go to the host, which number encodes its button
 * and modifiers, how many steps a wheel delta gives and how presses build up a multiple click.
 */
#include "Kestrix/view/MouseReporting.h"
#include "Kestrix/view/ClickCounter.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Mode = Terminal::MouseMode;

TEST(MouseReportingTest, ShiftReachesTheHostOnlyWhenCaptured) {
    EXPECT_TRUE(MouseReporting::eligible(true, false, false));
    EXPECT_FALSE(MouseReporting::eligible(true, true, false));
    EXPECT_TRUE(MouseReporting::eligible(true, true, true));
    EXPECT_FALSE(MouseReporting::eligible(false, false, true));
}

TEST(MouseReportingTest, ModifiersOnlyInTheModesThatCarryThem) {
    const MouseReporting::Modifiers all{.shift = true, .alt = true, .control = true};
    EXPECT_EQ(MouseReporting::buttonFlags(Mode::x10, false, all), 0);
    // Shift, alt and control add 4, 8 and 16, which makes 28; below, alt on top of the low bits 3
    // makes 8 + 3 = 11.
    EXPECT_EQ(MouseReporting::buttonFlags(Mode::vt200, false, all), 28);
    EXPECT_EQ(MouseReporting::buttonFlags(Mode::anyEvent, true, {.alt = true}), 11);
    EXPECT_EQ(MouseReporting::buttonFlags(Mode::buttonEventTracking, true, {}), 3);
}

TEST(MouseReportingTest, WheelStepTable) {
    const std::pair<double, int> cases[] = {{0.4, 1}, {1.9, 1}, {2, 3},   {-5.5, 3},
                                            {6, 10},  {-7, 10}, {9.9, 10}};
    for (const auto& [delta, steps] : cases) {
        EXPECT_EQ(MouseReporting::wheelStepCount(delta, 24), steps) << delta;
    }
    // From here the second argument shows in the result: 24 comes back as it is, but 5 still gives
    // 20.
    EXPECT_EQ(MouseReporting::wheelStepCount(12, 24), 24);
    EXPECT_EQ(MouseReporting::wheelStepCount(-10, 5), 20);
}

TEST(ClickCounterTest, CountsRunsWithinIntervalAndDistance) {
    ClickCounter counter(400, 4);
    EXPECT_EQ(counter.press({10, 10}, 1000), 1);
    EXPECT_EQ(counter.press({11, 10}, 1200), 2);
    EXPECT_EQ(counter.press({11, 11}, 1500), 3);
    // The interval runs from the previous press: 1700 is 700 after the first press but 200 after
    // the third, so the run goes on.
    EXPECT_EQ(counter.press({11, 11}, 1700), 4);
    // Too late, then too far.
    EXPECT_EQ(counter.press({11, 11}, 2200), 1);
    EXPECT_EQ(counter.press({40, 11}, 2300), 1);
}

} // namespace
} // namespace kestrix
