/*
 * Checks the functions that decide a row's age text and the status dot's shape and help, without
 * building a widget. Each test walks a table of inputs and expected results, and most of the rows
 * sit on a boundary or at a point where one input overrides another. The texts are compared whole,
 * so a change of wording has to be made here too.
 */
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"
#include "PelicarteKit/screens/sessions/SessionRowElapsed.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QDateTime sessionRowTextsEpoch = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Values round down, so 119.9 seconds is still one minute. A zero part is dropped, as in 3600, and
// hours run on past a day: 90000 seconds is 25 hours. 7500 seconds is two hours plus 300 seconds,
// hence five minutes.
TEST(SessionRowElapsed, FormatsMinutesAndHoursWithoutSecondsOrDays) {
    const QList<QPair<double, QString>> cases{
        {60, "1m"},      {119.9, "1m"},  {3599, "59m"},       {3600, "1h"},
        {3660, "1h 1m"}, {3661, "1h 1m"}, {7500, "2h 5m"},    {90000, "25h"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(sessionRowFormattedElapsed(seconds), text) << seconds;
}

// Below a full minute the text is empty, and so it is for an age of -30, where the creation time
// lies ahead of the clock. From 60 on, the bullet is part of the text.
TEST(SessionRow, AgeTextStartsAtAWholeMinuteOfAge) {
    const QList<QPair<qint64, QString>> cases{
        {59, ""}, {60, "• 1m"}, {3599, "• 59m"}, {3600, "• 1h"}, {3660, "• 1h 1m"},
        {90000, "• 25h"}, {-30, ""},
    };
    for (const auto& [age, text] : cases)
        EXPECT_EQ(SessionRow::ageText(sessionRowTextsEpoch, sessionRowTextsEpoch.addSecs(age)), text)
            << age;
    EXPECT_EQ(SessionRow::ageText(std::nullopt, sessionRowTextsEpoch), "");
}

TEST(StatusDot, GlyphIsDecidedByTheStateBeforeTheRowKind) {
    using Shape = StatusDot::Shape;
    struct Case {
        std::optional<AwaitingState> state;
        SessionRowKind kind;
        Shape shape;
    };
    // The first case pairs a busy state with an empty pool shell and still gets the gear. The row
    // kind counts only in the last three, which have no state.
    const QList<Case> cases{
        {AwaitingState::agentBusy, SessionRowKind::emptyPoolShell, Shape::gear},
        {AwaitingState::agentAwaitingDecision, SessionRowKind::active, Shape::square},
        {AwaitingState::agentReady, SessionRowKind::active, Shape::check},
        {AwaitingState::agentReadyUserTyping, SessionRowKind::active, Shape::check},
        {AwaitingState::shellAfterAgent, SessionRowKind::active, Shape::brokenPlug},
        {std::nullopt, SessionRowKind::exitedAgent, Shape::brokenPlug},
        {std::nullopt, SessionRowKind::emptyPoolShell, Shape::hollowCircle},
        {std::nullopt, SessionRowKind::active, Shape::placeholder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusDot::shape({.state = c.state, .rowKind = c.kind}), c.shape);
}

TEST(StatusDot, TooltipJoinsTheBaseAndSubagentSentences) {
    const QString busy = "Blue dot — the agent is actively working. Nothing for you to do; leave "
                         "it running.";
    const QString tail = " — don't close this session yet.";
    struct Case {
        StatusDot::Inputs inputs;
        QString tooltip;
    };
    // A count alone adds nothing: busy with three sub-agents but no running flag gives the plain
    // busy text. With the flag and no count the sentence names no number, and a count of one takes
    // the singular. When both sentences apply, a space joins them.
    const QList<Case> cases{
        {{.state = AwaitingState::agentBusy}, busy},
        {{.state = AwaitingState::agentBusy, .subagentCount = 3}, busy},
        {{}, ""},
        {{.state = std::nullopt, .hasRunningSubagents = true}, "Sub-agents are still running in the background" + tail},
        {{.state = std::nullopt, .hasRunningSubagents = true, .subagentCount = 1},
         "1 sub-agent still running in the background" + tail},
        {{.state = AwaitingState::agentBusy, .hasRunningSubagents = true, .subagentCount = 2},
         busy + " 2 sub-agents still running in the background" + tail},
        {{.state = std::nullopt, .rowKind = SessionRowKind::emptyPoolShell},
         "An empty spare shell — no assistant has run here. Safe to reuse or close."},
        {{.state = std::nullopt, .rowKind = SessionRowKind::exitedAgent},
         "The assistant here has exited, but its conversation was saved — reopen to pick it back "
         "up."},
        {{.state = AwaitingState::agentReadyUserTyping},
         "Green dot — the agent is ready, and you have already started typing a reply."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusDot::tooltip(c.inputs), c.tooltip);
}

} // namespace
} // namespace pelicarte
