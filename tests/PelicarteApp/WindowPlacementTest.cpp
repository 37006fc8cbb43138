#include "PelicarteApp/WindowPlacement.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QRect screen(0, 0, 1600, 1000);

// The next frame of a cascade steps down and right until the step would leave the screen.
TEST(WindowPlacementTest, ACascadeStepsUntilItWouldLeaveTheScreen) {
    const struct {
        QRect last;
        QPoint next;
    } cases[] = {
        {{100, 80, 1282, 822}, {120, 100}},
        // The frame would cross the bottom, the right, or both edges.
        {{100, 170, 1282, 822}, {0, 0}},
        {{310, 80, 1282, 822}, {0, 0}},
        {{310, 170, 1282, 822}, {0, 0}},
        // From a window the user left partly off the screen.
        {{-40, 80, 1282, 822}, {0, 0}},
    };
    for (const auto& step : cases)
        EXPECT_EQ(WindowPlacement::cascaded(step.last, {1282, 822}, screen, 20),
                  QRect(step.next, QSize(1282, 822)))
            << step.last.x() << "," << step.last.y();
}

// A frame ends wholly on the screen: moved in, and shrunk to the screen unless the window cannot
// be that small.
TEST(WindowPlacementTest, AFrameEndsWhollyOnTheScreen) {
    const QSize smallest(902, 622);
    const struct {
        QRect frame;
        QRect kept;
    } cases[] = {
        {{100, 80, 1282, 822}, {100, 80, 1282, 822}},
        {{500, 300, 1282, 822}, {318, 178, 1282, 822}},
        {{-30, -10, 1282, 822}, {0, 0, 1282, 822}},
        {{200, 100, 1282, 1100}, {200, 0, 1282, 1000}},
        {{200, 100, 1700, 1100}, {0, 0, 1600, 1000}},
    };
    for (const auto& step : cases)
        EXPECT_EQ(WindowPlacement::keptWithin(step.frame, screen, smallest), step.kept)
            << step.frame.x() << "," << step.frame.y();
    // A screen smaller than the window can be: the top-left corner stays on it.
    EXPECT_EQ(WindowPlacement::keptWithin({50, 50, 1282, 822}, {0, 0, 800, 600}, smallest),
              QRect(0, 0, 902, 622));
}

} // namespace
} // namespace pelicarte
