#include "PelicarteKit/screens/waiting/WaitingNeedSummary.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

QString statusScreen(const char* name) {
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures/") +
               QLatin1String(name) + QStringLiteral(".txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

const QString unclearWithQuote =
    QStringLiteral("We couldn't tell what this session is doing. Here's the most recent thing on "
                   "its screen — open it to check, or close it if you're done.");
const QString unclearWithout =
    QStringLiteral("We couldn't tell what this session is doing, and there's nothing recent on "
                   "its screen. Open it to check, or close it if you're done.");
const QString pausedOnPrompt = QStringLiteral(
    "The assistant is paused on a prompt and needs you to respond before it can keep going.");

TEST(WaitingNeedSummary, EveryBranchGivesItsTextsAndQuote) {
    const QString output = QStringLiteral("Compiling app v0.1.0\nFinished release build\n");
    const QString chrome = QStringLiteral("\n   \n❯ \n────────────\n");
    const QString permission = statusScreen("claude-permission");
    const QString usageLimit = statusScreen("qwen-rate-limit");
    const QString yesNo = QStringLiteral("Overwrite config.toml? [y/n]\n");
    const QString pager = QStringLiteral("line one\nline two\n--More--\n");
    const QString noPrompt = QStringLiteral("Thinking about the next step\n");

    const struct {
        const char* what;
        std::optional<AwaitingState> state;
        std::optional<QString> tail;
        QString headline;
        QString detail;
        // Absent: no quote; otherwise a line the quote must hold.
        std::optional<QString> quoteHolds;
    } cases[] = {
        {"no state, no tail", std::nullopt, std::nullopt, "Status unclear", unclearWithout, {}},
        {"no state, empty tail", std::nullopt, QString(), "Status unclear", unclearWithout, {}},
        {"no state, only chrome", std::nullopt, chrome, "Status unclear", unclearWithout, {}},
        {"no state, output", std::nullopt, output, "Status unclear", unclearWithQuote,
         QStringLiteral("Finished release build")},
        {"busy never quotes",
         AwaitingState::agentBusy,
         output,
         "Still working",
         "The assistant is mid-task on this one — nothing needed from you yet.",
         {}},
        {"decision without tail",
         AwaitingState::agentAwaitingDecision,
         std::nullopt,
         "Needs a decision",
         pausedOnPrompt,
         {}},
        {"unrecognised prompt",
         AwaitingState::agentAwaitingDecision,
         noPrompt,
         "Needs a decision",
         pausedOnPrompt,
         {}},
        {"tool permission", AwaitingState::agentAwaitingDecision, permission,
         "Asking permission to run something",
         "The assistant paused to ask whether it can run a command or use a tool. Choose an "
         "option below to let it continue.",
         QStringLiteral("1. Yes")},
        {"yes or no", AwaitingState::agentAwaitingDecision, yesNo, "Waiting on a yes or no",
         "The assistant asked a yes-or-no question and won't move until you answer it.",
         QStringLiteral("Overwrite config.toml? [y/n]")},
        {"usage limit", AwaitingState::agentAwaitingDecision, usageLimit, "Hit a usage limit",
         "This session ran into a usage limit. It's paused until the limit resets or you switch "
         "it to another account.",
         QStringLiteral("rate limit")},
        {"key press", AwaitingState::agentAwaitingDecision, pager, "Waiting for a key press",
         "Something on screen is paused waiting for a single key press — often a long output "
         "you need to page through.",
         QStringLiteral("--More--")},
        {"ready with output", AwaitingState::agentReady, output, "Ready for your next step",
         "The assistant finished what it was doing and is waiting for your next instruction.",
         QStringLiteral("Finished release build")},
        {"ready without tail",
         AwaitingState::agentReady,
         std::nullopt,
         "Ready for your next step",
         "The assistant finished what it was doing and is waiting for your next instruction.",
         {}},
        {"typing never quotes",
         AwaitingState::agentReadyUserTyping,
         output,
         "You left a message half-typed",
         "There's an unfinished message in this session — send it, or replace it with something "
         "new below.",
         {}},
        {"shell never quotes",
         AwaitingState::shellAfterAgent,
         output,
         "Connection dropped",
         "The link to this session dropped or the assistant quit. Reopen it to reconnect.",
         {}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.what);
        const WaitingNeedSummary need = waitingNeedSummary(step.state, step.tail);
        EXPECT_EQ(need.headline, step.headline);
        EXPECT_EQ(need.detail, step.detail);
        const std::string shown = need.quote.value_or(QStringLiteral("(none)")).toStdString();
        ASSERT_EQ(need.quote.has_value(), step.quoteHolds.has_value()) << shown;
        if (step.quoteHolds) {
            EXPECT_TRUE(need.quote->contains(*step.quoteHolds)) << shown;
        }
    }
    // At most three lines of recent output are quoted.
    const auto many = waitingNeedSummary(std::nullopt, QStringLiteral("a1\nb2\nc3\nd4\ne5\n"));
    ASSERT_TRUE(many.quote);
    EXPECT_LE(many.quote->count(u'\n'), 2);
}

} // namespace
} // namespace pelicarte
