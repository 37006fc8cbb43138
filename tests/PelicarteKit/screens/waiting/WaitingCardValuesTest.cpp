/*
 * Checks the plain values behind the waiting card and the focus run, with no window, model or
 * event loop: label texts, the choice of a recommended reply, and the order of recently shown
 * sessions. Times are passed in and not read from a clock, so the results do not depend on when
 * the tests run. The recommendation is made from an optional summary and an optional suggestion,
 * and then decides whether a typed text counts as picking an option. The history is fed the
 * sessions as they are shown and is asked again with each new queue, since it keeps no queue
 * itself.
 */
#include "PelicarteKit/screens/waiting/FocusRunHistory.h"
#include "PelicarteKit/screens/waiting/WaitingCardLabels.h"
#include "PelicarteKit/screens/waiting/WaitingRecommendation.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// A path of two components comes back whole, while "/srv/projects/app/" has three, so the first
// gives way to an ellipsis and the trailing slash is dropped. Paths made of slashes alone stay as
// they are, and an absent or empty path has no label.
TEST(WaitingCardLabels, FolderKeepsItsLastTwoComponents) {
    const struct {
        std::optional<QString> path;
        std::optional<QString> label;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("//"), QStringLiteral("//")},
        {QStringLiteral("/srv/app"), QStringLiteral("/srv/app")},
        {QStringLiteral("/srv/projects/app/"), QStringLiteral("…/projects/app")},
    };
    for (const auto& step : cases)
        EXPECT_EQ(WaitingCardLabels::folderLabel(step.path), step.label)
            << step.path.value_or("(none)").toStdString();
}

TEST(WaitingCardLabels, LastActivityUnderAMinuteOrAheadIsJustNow) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_EQ(WaitingCardLabels::lastActiveLabel(std::nullopt, now), std::nullopt);
    EXPECT_EQ(WaitingCardLabels::lastActiveLabel(now.addSecs(-59), now), "active just now");
    // A time 300 s ahead, as from a server whose clock runs fast, must not give a negative age.
    EXPECT_EQ(WaitingCardLabels::lastActiveLabel(now.addSecs(300), now), "active just now");
    // 5 * 60 + 20 is 320 s, which is cut down to 5 whole minutes. The word for the unit is left
    // open by testing the start and the end.
    const auto minutes = WaitingCardLabels::lastActiveLabel(now.addSecs(-5 * 60 - 20), now);
    ASSERT_TRUE(minutes);
    EXPECT_TRUE(minutes->startsWith("active 5 ")) << minutes->toStdString();
    EXPECT_TRUE(minutes->endsWith(" ago"));
    // The largest unit only: two days and three hours read as days.
    const auto days = WaitingCardLabels::lastActiveLabel(now.addSecs(-(2 * 86400 + 3 * 3600)), now);
    ASSERT_TRUE(days);
    EXPECT_TRUE(days->startsWith("active 2 ")) << days->toStdString();
    // The 3 could come from the three hours alone, so its absence shows that they were dropped.
    EXPECT_FALSE(days->contains("3"));
}

TEST(WaitingCardLabels, DisconnectedHelpNamesTheLastSighting) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_EQ(WaitingCardLabels::disconnectedFavoriteHelp(std::nullopt, now),
              "Disconnected. Open reconnects it and resumes the conversation.");
    // With a last sighting the age goes in parentheses after the first word; without one, as
    // above, the parentheses are left out as well.
    const QString help = WaitingCardLabels::disconnectedFavoriteHelp(now.addSecs(-3 * 3600), now);
    EXPECT_TRUE(help.startsWith("Disconnected (last active 3 hours ago)")) << help.toStdString();
    EXPECT_TRUE(help.endsWith("). Open reconnects it and resumes the conversation."));
}

// Takes the number before the reason, unlike the struct, whose reason stands ahead of its number.
WaitingDecisionSummary summaryOf(QString reply, std::optional<int> number, QString reason = {}) {
    return {QStringLiteral("The agent asks to run make."), std::move(reply), std::move(reason),
            number};
}

SteeringSuggestion suggestionOf(QString text, std::optional<qint64> number, QString reason = {}) {
    SteeringSuggestion suggestion;
    suggestion.text = std::move(text);
    suggestion.selectionNumber = number;
    suggestion.reason = std::move(reason);
    return suggestion;
}

TEST(WaitingRecommendation, SummaryFirstThenSuggestionEachWithItsBlock) {
    using Block = WaitingRecommendation::Block;
    // A summary's option number beats its text: "Yes please" with 2 gives the reply "2". What the
    // summary lacks is filled from the suggestion, so "Go ahead" without an option takes over the
    // number 3 and the reason "tests pass".
    const struct {
        const char* what;
        std::optional<WaitingDecisionSummary> summary;
        std::optional<SteeringSuggestion> suggestion;
        QString reply;
        QString reason;
        std::optional<qint64> number;
        Block block;
    } cases[] = {
        {"nothing", {}, {}, "", "", {}, Block::nudge},
        {"number wins over text",
         summaryOf("Yes please", 2, "safe"),
         {},
         "2",
         "safe",
         2,
         Block::recommendation},
        {"summary text, suggestion's option", summaryOf("Go ahead", {}),
         suggestionOf("", 3, "tests pass"), "Go ahead", "tests pass", 3, Block::recommendation},
        {"empty summary falls through to the suggestion",
         summaryOf("", {}),
         suggestionOf("Run it", {}),
         "Run it",
         "",
         {},
         Block::recommendation},
        {"empty summary, no suggestion", summaryOf("", {}), {}, "", "", {}, Block::nudge},
        {"option-only suggestion", {}, suggestionOf("", 4), "4", "", 4, Block::suggestion},
        {"empty suggestion", {}, suggestionOf("", {}), "", "", {}, Block::nudge},
        {"text suggestion",
         {},
         suggestionOf("Continue", {}, "why"),
         "Continue",
         "why",
         {},
         Block::suggestion},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.what);
        const auto made = WaitingRecommendation::from(step.summary, step.suggestion);
        EXPECT_EQ(made.reply, step.reply);
        EXPECT_EQ(made.reason, step.reason);
        EXPECT_EQ(made.selectionNumber, step.number);
        // The block follows whether a summary exists, not whose text is used: "Run it" counts as a
        // recommendation beside an empty summary, while a suggestion alone gives the suggestion
        // block. With no text and no number on either side it is a nudge.
        EXPECT_EQ(made.block, step.block);
        EXPECT_EQ(made.hasVisibleRecommendation(), step.block != Block::nudge);
    }
}

TEST(WaitingRecommendation, OnlyThePlainNumberIsASelection) {
    const auto withThree = WaitingRecommendation::from(summaryOf("", 3), std::nullopt);
    EXPECT_EQ(withThree.selectionFor(QStringLiteral(" 3 \n").trimmed()), 3);
    // "03" and "+3" would parse to 3 as integers, so the match has to be on the written form. "4"
    // is a plain number but not the one offered.
    for (const char* instruction : {"3.", "03", "+3", "3 please", "4"})
        EXPECT_EQ(withThree.selectionFor(QString::fromUtf8(instruction)), std::nullopt)
            << instruction;
    const auto none = WaitingRecommendation::from(std::nullopt, std::nullopt);
    EXPECT_EQ(none.selectionFor(QStringLiteral("3")), std::nullopt);
}

// Refs built twice from the same server and name have equal ids, which the history checks rely on.
SessionRef focusRef(const QUuid& server, const QString& name) {
    return {server, name, std::nullopt, AwaitingState::agentAwaitingDecision, std::nullopt};
}

TEST(FocusRunHistory, PositionBackAndForcedSession) {
    const QUuid server = QUuid::createUuid();
    const QList<SessionRef> queue = {focusRef(server, "a"), focusRef(server, "b"),
                                     focusRef(server, "c"), focusRef(server, "d"),
                                     focusRef(server, "e")};
    FocusRunHistory history;
    EXPECT_EQ(history.current({}), std::nullopt);
    EXPECT_EQ(history.positionText({}), std::nullopt);
    EXPECT_FALSE(history.canGoBack({}));

    EXPECT_EQ(history.positionText(queue.mid(0, 1)), "1 of 1");
    history.noteAppeared(history.current(queue));
    EXPECT_FALSE(history.canGoBack(queue));
    // The head was a, then b came to the front of the queue.
    const QList<SessionRef> moved = {queue[1], queue[0], queue[2], queue[3], queue[4]};
    // The newly shown session goes to the front, giving b, a. With something behind the current
    // entry, going back becomes possible.
    history.noteShownChanged(history.current(moved));
    EXPECT_EQ(history.recentlyShown, QStringList({queue[1].id(), queue[0].id()}));
    EXPECT_TRUE(history.canGoBack(moved));
    // Stepping back forces a, although b heads the queue. The position is counted in the queue,
    // where a stands second of five.
    history.stepBack(moved);
    EXPECT_EQ(history.current(moved)->sessionName, "a");
    EXPECT_EQ(history.positionText(moved), "2 of 5");
    // A forced session that left the queue gives way to the head, and comes back with it.
    EXPECT_EQ(history.current(queue.mid(1))->sessionName, "b");
    EXPECT_EQ(history.current(moved)->sessionName, "a");
}

TEST(FocusRunHistory, HistoryHoldsFiftyWithoutRepeats) {
    const QUuid server = QUuid::createUuid();
    FocusRunHistory history;
    // Sixty sessions into fifty places leave s10 to s59. Showing s30 again moves it to the front
    // without a second entry, so s10 is still the last, and a nullopt changes nothing.
    for (int i = 0; i < 60; ++i)
        history.noteShownChanged(focusRef(server, QStringLiteral("s%1").arg(i)));
    history.noteShownChanged(focusRef(server, "s30"));
    history.noteShownChanged(std::nullopt);
    EXPECT_EQ(history.recentlyShown.size(), FocusRunHistory::limit);
    EXPECT_EQ(history.recentlyShown.first(), focusRef(server, "s30").id());
    EXPECT_EQ(history.recentlyShown.count(focusRef(server, "s30").id()), 1);
    EXPECT_EQ(history.recentlyShown.last(), focusRef(server, "s10").id());
    // A first appearance never drops or repeats an entry.
    history.noteAppeared(focusRef(server, "s59"));
    EXPECT_EQ(history.recentlyShown.size(), FocusRunHistory::limit);
}

} // namespace
} // namespace pelicarte
