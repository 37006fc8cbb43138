/*
 * Checks when a view counts as being at its end. The reading view compares the content's bottom
 * edge with the viewport height plus a tolerance, while the terminal compares a scroll position
 * with a threshold. A view that has nothing to scroll counts as pinned in both.
 */
#include "PelicarteCore/presentation/ReadingAutoScroll.h"
#include "PelicarteCore/presentation/TerminalAutoScroll.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;

TEST(ReadingAutoScroll, PinnedToTail) {
    using ReadingAutoScroll::isPinnedToTail;
    struct Case {
        double bottomY;
        double viewportHeight;
        bool pinned;
    };
    // The limit is inclusive: with a height of 600, a bottom at 624 is pinned and 624.5 is not. A
    // zero, negative or NaN height counts as pinned whatever the bottom is.
    const Case cases[] = {
        {600 + 24, 600, true}, {600 + 24.5, 600, false},
        {300, 600, true},      {5000, 0, true},
        {5000, -1, true},      {5000, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPinnedToTail({.bottomY = c.bottomY,
                                  .viewportHeight = c.viewportHeight,
                                  .tolerance = ReadingAutoScroll::tailTolerancePoints}),
                  c.pinned)
            << c.bottomY << " " << c.viewportHeight;
    }
    EXPECT_FALSE(isPinnedToTail({.bottomY = 610, .viewportHeight = 600, .tolerance = 5}));

    using ReadingAutoScroll::contentChangePinnedState;
    // A known first value wins, and the second is used only when the first is nullopt.
    EXPECT_TRUE(contentChangePinnedState(true, false));
    EXPECT_FALSE(contentChangePinnedState(false, true));
    EXPECT_TRUE(contentChangePinnedState(std::nullopt, true));
}

TEST(TerminalAutoScroll, PinnedToBottom) {
    using TerminalAutoScroll::isPinnedToBottom;
    const double threshold = TerminalAutoScroll::pinnedScrollPositionThreshold;
    // The threshold must lie above 0.9985 and no higher than 0.999.
    EXPECT_FALSE(
        isPinnedToBottom({.scrollPosition = 0.9985, .canScroll = true, .threshold = threshold}));
    EXPECT_TRUE(
        isPinnedToBottom({.scrollPosition = 0.999, .canScroll = true, .threshold = threshold}));
    EXPECT_TRUE(isPinnedToBottom({.scrollPosition = 1, .canScroll = true, .threshold = threshold}));
    EXPECT_TRUE(
        isPinnedToBottom({.scrollPosition = 0, .canScroll = false, .threshold = threshold}));
}
