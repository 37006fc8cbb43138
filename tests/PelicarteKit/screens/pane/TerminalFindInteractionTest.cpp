/*
 * Checks the find bar's logic without an emulator: counting matches in a snapshot of the text,
 * stepping through them, and finding other sessions that match. A recompute counts and returns to
 * the first match, while a step moves the cursor only if the driver accepts the snapshot's
 * revision. The driver twin logs its calls and refuses a revision other than its live one.
 */
#include "PelicarteKit/screens/pane/TerminalFindInteraction.h"
#include "PelicarteKit/screens/pane/TerminalFindBar.h"
#include "PelicarteKit/screens/pane/TerminalFindSearchDriving.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The emulator's search as the interaction sees it: refuses a step at a stale revision.
class FindDriverTwin : public TerminalFindSearchDriving {
public:
    bool findNext(const QString& text, std::uint64_t revision) override {
        // The call is logged before it is judged, so a refused step shows up as well.
        calls.append(QStringLiteral("next:") + text);
        return revision == liveRevision;
    }
    bool findPrevious(const QString& text, std::uint64_t revision) override {
        calls.append(QStringLiteral("previous:") + text);
        return revision == liveRevision;
    }
    void clearSearch() override { calls.append(QStringLiteral("clear")); }

    std::uint64_t liveRevision = 7;
    QStringList calls;
};

TEST(TerminalFindInteraction, CountsWithoutOverlapIgnoringCaseAndOuterSpaces) {
    // The text is "aaaa". "aa" fits at 0 and 2, giving 2 where overlapping matches would give 3.
    // The space inside "a a" is kept, so that finds nothing, while a query of spaces alone is
    // trimmed to an empty one.
    const std::pair<const char*, qsizetype> cases[] = {
        {"aa", 2}, {" AA ", 2}, {"a a", 0}, {"   ", 0}, {"b", 0}};
    for (const auto& [query, count] : cases) {
        FindDriverTwin driver;
        TerminalFindInteraction find;
        find.recompute(query, {7, QStringLiteral("aaaa")}, driver);
        EXPECT_EQ(find.cursor.total(), count) << query;
        EXPECT_EQ(find.snapshotRevision, 7u);
        // The old highlight goes first; the first match is revealed when there is one.
        EXPECT_EQ(driver.calls.value(0), "clear");
        EXPECT_EQ(driver.calls.size(), count > 0 ? 2 : 1) << query;
    }
    FindDriverTwin driver;
    TerminalFindInteraction find;
    find.recompute("   ", {7, QStringLiteral("aaaa")}, driver);
    // A blank query shows no label at all, unlike a real query without a match.
    EXPECT_EQ(find.cursor.ordinalLabel(false), "");
    find.recompute("zz", {7, QStringLiteral("aaaa")}, driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "No matches");
}

TEST(TerminalFindInteraction, StepsWrapAndAStaleStepIsRefused) {
    FindDriverTwin driver;
    TerminalFindInteraction find;
    find.recompute("x", {7, QStringLiteral("x x x")}, driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "1 of 3");
    // Going back from the first match wraps to the third, and going on from the third wraps to the
    // first.
    find.goToPrevious("x", driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "3 of 3");
    find.goToNext("x", driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "1 of 3");
    find.goToNext("x", driver);
    find.goToNext("x", driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "3 of 3");

    // New output moved the buffer on: the step is refused and the cursor stays.
    driver.liveRevision = 8;
    // The snapshot is still at revision 7 while the driver is at 8. An accepted step would have
    // wrapped the label to "1 of 3".
    find.goToNext("x", driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "3 of 3");
    // The recompute after the published revision counts afresh from the first match.
    find.recompute("x", {8, QStringLiteral("x x x x")}, driver);
    EXPECT_EQ(find.cursor.ordinalLabel(true), "1 of 4");
}

TEST(TerminalFindInteraction, OtherSessionsKeepTheirOrderAndTheTextsCountThem) {
    QList<SessionScrollbackSnapshot> snapshots;
    for (int i = 0; i < 10; ++i)
        snapshots.append({QUuid::createUuid(), QStringLiteral("s%1").arg(i), std::nullopt,
                          QStringLiteral("s%1").arg(i), QStringLiteral("Box"),
                          i == 4 ? QStringLiteral("nothing here") : QStringLiteral("Build OK")});
    const auto matching = TerminalFindInteraction::matchingOtherSessions("build ok", snapshots);
    ASSERT_EQ(matching.size(), 9);
    // Session s4 has other text and drops out, so the entry at index 4 is s5 and nine of the ten
    // remain.
    EXPECT_EQ(matching[4].sessionName, "s5");
    EXPECT_EQ(TerminalFindBar::otherSessionsHeader(1), "Also found in 1 other session");
    EXPECT_EQ(TerminalFindBar::otherSessionsHeader(9), "Also found in 9 other sessions");
    EXPECT_EQ(TerminalFindBar::moreSessionsLine(3), "+3 more — use Find (Ctrl+F) to see all");
}

} // namespace
} // namespace pelicarte
