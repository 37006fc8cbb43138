/*
 * Checks the overlay's wording and the value logic behind refreshing, without building a widget.
 * Fixed inputs go through static text and pause functions, equality of publication and signature
 * values, and the empty-state rule. The one stateful case passes the same hysteresis object
 * through two completed fetches, so the second result depends on what the first left there.
 */
#include "ReadingTestDoubles.h"

#include "PelicarteKit/reading/views/ReadingRefreshCadence.h"
#include "PelicarteKit/reading/views/ReadingRefreshPublication.h"
#include "PelicarteKit/reading/views/ReadingScrollSignature.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Hysteresis = ReadingContentHysteresis;

// Ages stay in seconds even past a minute, as 75s shows. The chip switches to a singular noun at
// 1, while the record line keeps "bytes" for 1 as well. The first number of a salvaged record does
// not appear in its line.
TEST(ReadingOverlayTextsTest, PillsChipsAndRecordLines) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {ToolReadingOverlay::stalePillText(Hysteresis::Refreshing{0}),
         QStringLiteral("Refreshing — showing as of 0s ago")},
        {ToolReadingOverlay::stalePillText(Hysteresis::Reconnecting{75}),
         QStringLiteral("Live view interrupted — showing as of 75s ago")},
        {ToolReadingOverlay::undisplayedChipText(0),
         QStringLiteral("0 items couldn’t be displayed")},
        {ToolReadingOverlay::undisplayedChipText(1),
         QStringLiteral("1 item couldn’t be displayed")},
        {ToolReadingOverlay::undisplayedChipText(12),
         QStringLiteral("12 items couldn’t be displayed")},
        {ToolReadingOverlay::salvagedRecordLine({1, QStringLiteral("summary"), 2048}),
         QStringLiteral("Unrecognized entry — summary, 2048 bytes")},
        {ToolReadingOverlay::salvagedRecordLine({2, QStringLiteral("unknown"), 1}),
         QStringLiteral("Unrecognized entry — unknown, 1 bytes")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(ReadingRefreshCadenceTest, TimeOutsBackOffAndTheRestKeepTheirPace) {
    using Outcome = ReadingRefreshCadence::Outcome;
    // Pauses are collected for streaks 1 to 8 and compared as one list, so a failure shows the
    // whole curve: 12 for streaks 1 and 2, 30 for 3 to 6, 60 from 7.
    std::vector<long> pauses;
    for (int streak = 1; streak <= 8; ++streak)
        pauses.push_back(ReadingRefreshCadence::pause(Outcome::timedOut, streak)->count());
    EXPECT_EQ(pauses, (std::vector<long>{12, 12, 30, 30, 30, 30, 60, 60}));
    EXPECT_EQ(ReadingRefreshCadence::pause(Outcome::fast, 0)->count(), 3);
    EXPECT_EQ(ReadingRefreshCadence::pause(Outcome::steady, 0)->count(), 12);
    // An empty optional, not a zero pause, means that no further refresh is due.
    EXPECT_FALSE(ReadingRefreshCadence::pause(Outcome::stop, 0));
}

TEST(ReadingRefreshPublicationTest, PublicationsAndSignaturesDifferByEveryField) {
    const ReadingViewState shown = testing::conversation({QStringLiteral("hi")});
    const ReadingRefreshPublication aged3{shown, Hysteresis::Refreshing{3}, true};
    const ReadingRefreshPublication aged4{shown, Hysteresis::Refreshing{4}, true};
    EXPECT_NE(aged3, aged4) << "pill ages differ";
    // Separately built but equal values must compare equal. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ((ReadingRefreshPublication{shown, std::nullopt, true}),
              (ReadingRefreshPublication{shown, std::nullopt, true}));
    // Both signatures share one fingerprint, so the flag alone has to make them differ.
    const ReadingScrollSignature typing{shown.renderFingerprint(), true};
    EXPECT_NE(typing, (ReadingScrollSignature{shown.renderFingerprint(), false}));
}

TEST(ReadingRefreshPublicationTest, AnUnreachableFetchAfterAConversationKeepsItUnderAPill) {
    Hysteresis hysteresis;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const ReadingViewState good = testing::conversation({QStringLiteral("hi")});
    // The result is dropped because this call matters for its effect on the hysteresis: it records
    // the good conversation at t0 for the next call to fall back on.
    ReadingRefreshPublication::ofCompleted(good, hysteresis, QStringLiteral("id"), t0);
    ReadingViewState unreachable = testing::readingState({ReadingViewContent::Unreachable{}});
    unreachable.isWorking = true;
    const ReadingRefreshPublication kept = ReadingRefreshPublication::ofCompleted(
        unreachable, hysteresis, QStringLiteral("id"), t0.addSecs(5));
    EXPECT_EQ(kept.displayed.content, good.content);
    EXPECT_TRUE(kept.displayed.isWorking) << "only the content is replaced";
    // The age is counted from the last good fetch: t0 + 5 s minus t0 gives 5.
    EXPECT_EQ(kept.stalePill, Hysteresis::StalePill(Hysteresis::Reconnecting{5}));
    EXPECT_TRUE(kept.shouldPublish);
}

TEST(ReadingEmptyStateTest, OnlyALoadedSilentConversationIsEmpty) {
    // The first row is the one combination that shows the empty state; each later row changes a
    // single argument from it, so each condition is proved to block on its own.
    EXPECT_TRUE(shouldShowReadingEmptyState(true, 0, false, 0));
    EXPECT_FALSE(shouldShowReadingEmptyState(false, 0, false, 0));
    EXPECT_FALSE(shouldShowReadingEmptyState(true, 1, false, 0));
    EXPECT_FALSE(shouldShowReadingEmptyState(true, 0, true, 0));
    EXPECT_FALSE(shouldShowReadingEmptyState(true, 0, false, 1));
}

} // namespace
} // namespace pelicarte
