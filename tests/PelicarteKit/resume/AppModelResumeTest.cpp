/*
 * Checks resuming in place, switching accounts and marking sessions done, against a server that
 * answers by the text of the command. Two pure text functions are tested first, without a model.
 * For the rest, run() starts a coroutine and moves the manual clock until it has a result, while
 * the pane and probe strings supply what the server shows. Tests rewrite those strings between
 * calls to play an agent, a bare shell or another session list. The last test adds pane sweeps, to
 * see which state is published after a session was marked done.
 */
#include "../model/ManualSleeper.h"
#include "../model/PublicationRecorder.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/model/ListedSessions.h"
#include "support/model/SleepingBy.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_resume_test {

// An apostrophe as it appears within a single-quoted shell word: close the quote, escaped
// apostrophe, open it again.
const QString q = QStringLiteral("'\\''");
// A Claude Code prompt waiting for input, as the pane shows it.
const QString claudeReadyPane = QString::fromUtf8(
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
    "\u276f\u00a0\n"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
    "  \u23f5\u23f5 auto mode on (shift+tab to cycle) \u00b7 \u2190 for agents\n");

TEST(AppModelResumeTexts, ProbeParsingNeedsBothMarkersInOrder) {
    using Names = std::optional<QSet<QString>>;
    // Names are trimmed and blank lines dropped, so " w " gives "w". Both markers with nothing
    // between them give an empty set, a list that was read and has no sessions; a missing or
    // misplaced marker gives nullopt, a list that could not be read.
    const struct {
        QString output;
        Names names;
    } cases[] = {
        {"PELICARTE-SESSIONS-BEGIN\n w \n\t\ndone - w\nPELICARTE-SESSIONS-END\n",
         QSet<QString>{"w", "done - w"}},
        {"PELICARTE-SESSIONS-BEGIN\nPELICARTE-SESSIONS-END", QSet<QString>{}},
        {"PELICARTE-SESSIONS-END\nw\nPELICARTE-SESSIONS-BEGIN\n", std::nullopt},
        {"PELICARTE-SESSIONS-BEGIN\nw\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionRecovery::parseTmuxSessionNames(c.output), c.names)
            << c.output.toStdString();
}

TEST(AppModelResumeTexts, RecoverableListingOrder) {
    // The age is the part of the subtitle before the dot, as in "5 min ago · 3 msgs"; without an
    // age the subtitle is left unset.
    const auto entry = [](QString title, std::optional<QString> age, AgentKind kind) {
        KCRScriptParser::Entry e;
        e.title = std::move(title);
        if (age)
            e.subtitle = *age + QString::fromUtf8(" \u00b7 3 msgs");
        e.agentKind = kind;
        return e;
    };
    // The newest entry comes first and the one without an age last, although its title would sort
    // early. Among equal ages the title decides, so a/codex precedes both b entries; those two
    // come out with claude first.
    QList<KCRScriptParser::Entry> entries{
        entry("a-none", std::nullopt, AgentKind::claude),
        entry("b", "5 min ago", AgentKind::claude),
        entry("a", "5 min ago", AgentKind::codex),
        entry("b", "5 min ago", AgentKind::codex),
        entry("z", "just now", AgentKind::gemini),
    };
    SessionRecovery::sortRecoverableSessions(entries);
    QStringList order;
    for (const auto& e : entries)
        order << e.title + "/" + agentKindText(e.agentKind);
    EXPECT_EQ(order, (QStringList{"z/gemini", "a/codex", "b/claude", "b/codex", "a-none/claude"}));
}

// The value is behind a shared pointer because the coroutine holds it as well: it can still be
// written if the caller has stopped waiting.
template <typename T> struct Outcome {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    TaskHandle handle;
};

class AppModelResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.install(fixture);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                return sleeper.sleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        // The strings are read when a command arrives, not when this is set, so a test changes the
        // answers by assigning pane or probe. Other commands, such as the typing of keys, succeed
        // with empty output.
        scripted.reply = [this](const QString& command) {
            if (command.contains("capture-pane"))
                return ScriptedReply::text(pane);
            if (command.contains("PELICARTE-SESSIONS-BEGIN"))
                return ScriptedReply::text(probe);
            return ScriptedReply::text({});
        };
    }
    // Lets resumed coroutines finish while the sleeper and the server they use are still there.
    void TearDown() override { ManualSleeper::drain(); }

    // Turns a coroutine into a plain call by moving the clock in steps of 500 ms until the value
    // is there. The limit of 200 steps is 100 s of manual time, enough for the wait of 45 s or
    // more tested below. If it runs out, the test fails and a default value is returned, so the
    // caller does not read an empty optional.
    template <typename T> T run(std::function<QCoro::Task<T>()> work) {
        Outcome<T> outcome;
        outcome.handle = TaskHandle::start(
            [work, value = outcome.value](CancellationToken) -> QCoro::Task<void> {
                *value = co_await work();
            });
        for (int step = 0; step < 200 && !outcome.value->has_value(); ++step)
            sleeper.advance(500ms);
        EXPECT_TRUE(outcome.value->has_value());
        return outcome.value->value_or(T());
    }
    SessionRecovery::MarkDoneResult markDone(const QString& name, const QString& display) {
        return run<SessionRecovery::MarkDoneResult>([=, this] {
            return model->sessionRecoveryService().markSessionDone(box.id, name, std::nullopt,
                                                                   display);
        });
    }

    AppModelFixture fixture;
    ManualSleeper sleeper{fixture.now};
    ScriptedServer scripted;
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    QString pane = claudeReadyPane;
    // Already lists the session under its done name, so marking "a/b c" is confirmed unless a test
    // changes it.
    QString probe = "PELICARTE-SESSIONS-BEGIN\ndone - a/b c\nPELICARTE-SESSIONS-END\n";
};

TEST_F(AppModelResumeTest, ResumeInPlaceWaitsForTheAgent) {
    using Kind = AccountResume::InPlaceResumeKind;
    const auto resume = [this] {
        return run<AccountResume::InPlaceResumeResult>([this] {
            return model->accountResumeService().resumeInPlace(box.id, "w", std::nullopt,
                                                               "kcr next 'x' 1-200");
        });
    };
    EXPECT_EQ(resume().kind, Kind::confirmed);
    EXPECT_EQ(scripted.sent("send-keys"), 1);
    // A shell prompt instead of an agent: the resume is typed, but the wait runs its full length
    // before it gives up.
    pane = "bob@box:~$ ";
    const double before = sleeper.elapsed();
    EXPECT_EQ(resume().kind, Kind::notConfirmed);
    EXPECT_GE(sleeper.elapsed() - before, 45.0);
    // Without the saved server there is nothing to connect to, and the answer carries a message
    // for the user.
    saveServers(model->savedServersService(), {});
    EXPECT_EQ(resume(), (AccountResume::InPlaceResumeResult{
                            Kind::unreachable, "This server is no longer configured."}));
}

TEST_F(AppModelResumeTest, OnlyClaudeSessionsSwitchAccounts) {
    TmuxSession codex = listed("c");
    // The running command is what identifies this session as Codex, and the refusal comes before a
    // connection is made.
    codex.currentCommand = "codex";
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {codex}}});
    EXPECT_EQ(run<AccountResume::ResumeOnAnotherAccountResult>([this] {
                  return model->accountResumeService().resumeOnAnotherAccount(
                      box.id, "c", std::nullopt, "C", "work");
              }),
              AccountResume::ResumeOnAnotherAccountResult::failed);
    EXPECT_EQ(model->accountResumeService().resumeOnAnotherAccountError(box.id, "c", std::nullopt),
              "Switching accounts only works for Claude Code sessions. OpenAI Codex doesn't "
              "support it — quit and restart this session on another account instead.");
    EXPECT_EQ(scripted.connects, 0);

    // This session is not in the list; the conversation noted for it is enough to switch accounts.
    model->sessionTitlesService().noteSessionConversation(LiveTitleKey{box.id, "w", {}}, "id");
    EXPECT_EQ(run<AccountResume::ResumeOnAnotherAccountResult>([this] {
                  return model->accountResumeService().resumeOnAnotherAccount(
                      box.id, "w", std::nullopt, "W", " next ");
              }),
              AccountResume::ResumeOnAnotherAccountResult::resumed);
    // The account name is trimmed and the id is quoted twice, once for the launcher and once for
    // the keys sent: 'id' inside the outer quotes becomes '\''id'\''.
    EXPECT_EQ(scripted.sent("'kcr next " + q + "id" + q + "' Enter"), 1);
    EXPECT_EQ(model->accountResumeService().resumeOnAnotherAccountError(box.id, "w", std::nullopt),
              std::nullopt);
}

TEST_F(AppModelResumeTest, MarkDoneChecksTheAgentAndTheList) {
    using R = SessionRecovery::MarkDoneResult;
    // A blank display title falls back to the session name, which gives "done - a/b c".
    EXPECT_EQ(markDone("a/b c", " "), R::markedDone);
    // The rename text travels as base64, so characters in a title can't break the shell command
    // that carries it.
    EXPECT_EQ(scripted.sent("printf '%s' '" +
                            QString::fromLatin1(QByteArray("/rename done - a/b c").toBase64())),
              1);
    // The list still has the session under its old name, so the rename can't be confirmed.
    probe = "PELICARTE-SESSIONS-BEGIN\na/b c\nPELICARTE-SESSIONS-END\n";
    EXPECT_EQ(markDone("a/b c", "Done - x"), R::couldNotConfirm);
    // A session that is gone from a readable list counts as done, since it may have ended.
    probe = "PELICARTE-SESSIONS-BEGIN\nother\nPELICARTE-SESSIONS-END\n";
    EXPECT_EQ(markDone("a/b c", "x"), R::markedDone);
    // An unreadable list is not taken for an empty one, which would have passed as done.
    probe = "no markers";
    EXPECT_EQ(markDone("a/b c", "x"), R::couldNotConfirm);

    // A bare shell would run the title: nothing is typed.
    const qsizetype typed = scripted.sent("load-buffer");
    pane = "bob@box:~$ ";
    EXPECT_EQ(markDone("a/b c", "$(touch /tmp/owned)"), R::failed);
    EXPECT_EQ(scripted.sent("load-buffer"), typed);
}

// An agent that exits because its session was marked done leaves a done session, not a broken
// one; an agent started there later that quits on its own is broken again.
TEST_F(AppModelResumeTest, AnAgentEndedByMarkDoneLeavesNoBrokenSession) {
    StatusSampling& sampling = model->statusSamplingService();
    // Plays one sweep with a single pane and returns the state published afterwards, which may
    // differ from what the screen alone would say.
    const auto sample = [&](const QString& session, const char* screen) {
        PaneTail row;
        row.sessionName = session;
        row.tail = agentScreen(QString::fromLatin1(screen));
        sampling.applyPaneTails({row}, box.id);
        return sampling.publishedState({box.id, session, std::nullopt});
    };
    EXPECT_EQ(sample("a/b c", "claude-ready-after-turn"), AwaitingState::agentReady);
    // A second session that is not marked done serves as the comparison.
    EXPECT_EQ(sample("other", "claude-ready-after-turn"), AwaitingState::agentReady);
    ASSERT_EQ(markDone("a/b c", " "), SessionRecovery::MarkDoneResult::markedDone);

    // A fresh look at the pane (the readable view's) is held to the same as the sweeps.
    sampling.setSessionState({box.id, "a/b c", std::nullopt}, AwaitingState::shellAfterAgent);
    EXPECT_EQ(sampling.publishedState({box.id, "a/b c", std::nullopt}), std::nullopt);
    EXPECT_EQ(sample("a/b c", "claude-exited"), std::nullopt);
    // The same exited screen is reported as broken here, so the silence about "a/b c" comes from
    // marking it done.
    EXPECT_EQ(sample("other", "claude-exited"), AwaitingState::shellAfterAgent);
    // Seeing an agent at work again ends the exception, so the exit sampled next is published as a
    // shell left by its agent.
    EXPECT_EQ(sample("a/b c", "claude-busy"), AwaitingState::agentBusy);
    EXPECT_EQ(sample("a/b c", "claude-exited"), AwaitingState::shellAfterAgent);
}

} // namespace app_model_resume_test
