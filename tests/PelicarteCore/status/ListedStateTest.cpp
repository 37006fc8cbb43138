/*
 * Checks the state guessed from a session's listing alone, the command in front and the time since
 * its last activity, against a fixed clock instead of the real one.
 */
#include "PelicarteCore/status/ListedState.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace listed_state_test {

TEST(ListedState, AnAgentInFrontWorksWhileItDrawsAndIsReadyOnceQuiet) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    struct Case {
        std::optional<QString> command;
        std::optional<qint64> quietSeconds;
        std::optional<AwaitingState> state;
    };
    // The limit is inclusive: a quiet time equal to recentActivitySeconds is still busy and one
    // second more is ready. A shell in front, no command, or no activity time gives no state, even
    // when the session has just drawn.
    const QList<Case> cases{
        {QStringLiteral("claude"), 0, AwaitingState::agentBusy},
        {QStringLiteral("codex"), ListedState::recentActivitySeconds, AwaitingState::agentBusy},
        {QStringLiteral("claude"), ListedState::recentActivitySeconds + 1,
         AwaitingState::agentReady},
        {QStringLiteral("bash"), 0, std::nullopt},
        {std::nullopt, 0, std::nullopt},
        {QStringLiteral("claude"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        TmuxSession session;
        session.name = QStringLiteral("work");
        session.currentCommand = c.command;
        if (c.quietSeconds)
            session.lastActivityAt = now.addSecs(-*c.quietSeconds);
        EXPECT_EQ(ListedState::of(session, now), c.state)
            << c.command.value_or("none").toStdString() << " " << c.quietSeconds.value_or(-1);
    }
}

} // namespace listed_state_test
