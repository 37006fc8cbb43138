#include "../model/ManualSleeper.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/model/ListedSessions.h"
#include "support/model/SleepingBy.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_create_session_test {

const QString ownerRecord =
    " && { /srv/agents/bin/pelicarte-record-owner 'it'\\''s' 2>/dev/null || true; }";

// A creation running in the background, so that the test can move virtual time under it.
struct Running {
    TaskHandle handle;
    std::shared_ptr<std::optional<std::optional<QString>>> result =
        std::make_shared<std::optional<std::optional<QString>>>();
    std::shared_ptr<bool> threw = std::make_shared<bool>(false);
    bool done() const { return result->has_value() || *threw; }
    std::optional<QString> value() const { return result->value(); }
};

class AppModelCreateSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.install(fixture);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                sleepTokens.append(token);
                return sleeper.sleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        model->workspaceListService().replaceWorkspaces({filing});
        model->workspaceListService().setActiveWorkspace(filing.id);
        model->preferencesAsking().replaceTerminalLaunchers(
            {{QUuid::createUuid(), QStringLiteral("Claude"), QStringLiteral("claude")}});
        // The session shows at the first probe; panes and listings print nothing.
        scripted.reply = [](const QString& command) {
            return ScriptedReply::text(command.contains("grep -Fx") ? "FOUND\n" : "");
        };
    }
    void TearDown() override { ManualSleeper::drain(); }

    AppModelTaskScope recordingSites() {
        return AppModelTaskScope().withInterception([this](QString site) -> QCoro::Task<void> {
            sites.append(site);
            co_return;
        });
    }

    Running start(SessionCreation::NewSessionRequest request) {
        Running running;
        running.handle =
            TaskHandle::start([this, request, result = running.result, threw = running.threw](
                                  CancellationToken token) -> QCoro::Task<void> {
                try {
                    *result = co_await model->sessionCreationService().createSession(
                        box.id, request, recordingSites().withCancellation(token));
                } catch (const CancellationError&) {
                    *threw = true;
                }
            });
        // The creation waits 0.3 s of real time before its first launcher check.
        for (int turn = 0; turn < 100 && !running.done(); ++turn)
            QTest::qWait(10);
        return running;
    }

    QList<TmuxSession> roster() const {
        return model->sessionDirectory().sessionsByServerId().get().value(box.id);
    }
    QStringList filed() const { return names(model->workspaceList().workspaces().get()[0].items); }
    ConnectionState state() const {
        return model->serverConnectionsService().connectionState().get();
    }

    AppModelFixture fixture;
    ManualSleeper sleeper{fixture.now};
    ScriptedServer scripted;
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    Workspace filing = workspace(QStringLiteral("Main"), {});
    QStringList sites;
    QList<CancellationToken> sleepTokens;
};

TEST(AppModelCreateSessionTexts, CommandTextsAreByteExact) {
    const auto quoted = [](const QString& value) {
        return "'" + TmuxCommands::escape(value) + "'";
    };
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {TokenAccounts::accountStartCommand("kc-a#b", "a.b+c@x.io"),
         "tmux -L 'kc' new-session -d -s 'kc-a##b' " +
             quoted("bash -lc " + quoted("kctoken use " + quoted("a.b+c@x.io"))) +
             " && { "
             "/srv/agents/bin/pelicarte-record-owner 'kc-a#b' 2>/dev/null || true; }"},
        {*SessionCreation::sendKeysCommand("w", " claude\n", QString("kc")),
         TmuxCommands::sendTextThenEnter("w", QString("kc"), "claude")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
    EXPECT_EQ(SessionCreation::sendKeysCommand("w", " \n\t", std::nullopt), std::nullopt);
}

TEST(AppModelCreateSessionTexts, BaseCommandAndMissingLauncher) {
    const struct {
        const char* command;
        std::optional<QString> base;
    } bases[] = {
        {"claude", QString("claude")},
        {"  FOO=1 BAR=2\tcodex --yolo\n", QString("codex")},
        {"FOO=1", std::nullopt},
        {" \n\t ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : bases)
        EXPECT_EQ(SessionCreation::launcherBaseCommand(c.command), c.base) << c.command;

    const struct {
        const char* pane;
        const char* base;
        bool missing;
    } panes[] = {
        {"$ claude\nbash: claude: command not found\n$ ", "claude", true},
        {"zsh: command not found: claude", "claude", true},
        {"  sh: 1: claude: not found", "claude", true},
        {"\tfish: Unknown command: claude", "claude", true},
        {"Claude: unknown command", "claude", true},
        {"bash: CLAUDE: command not found", "Claude", true},
        {"claudex: command not found", "claude", false},
        {"claude: not found", "claude", false},
        {"/bin/sh: 1: claude: not found", "claude", false},
        {"bash: codex: command not found\nclaude is ready", "claude", false},
        {"bash: my-claude: command not found", "claude", true},
        {"bash: claude: command not found", "", false},
        {"", "claude", false},
    };
    for (const auto& c : panes)
        EXPECT_EQ(SessionCreation::detectMissingLauncher(c.pane, c.base), c.missing)
            << c.pane << " / " << c.base;
}

TEST(AppModelCreateSessionTexts, AccountAddressesAreCheckedBeforeUse) {
    for (const char* good : {"dev@x.io", "a.b+c_d-e@x.io", "", "plain"})
        EXPECT_TRUE(TokenAccounts::isAcceptableAccountEmail(good)) << good;
    for (const char* bad :
         {"a b@x", "a'b@x", "a\"b@x", "a$(id)@x", "é@x", "a;b@x", "a\n@x", "-x@x.io", "--help"})
        EXPECT_FALSE(TokenAccounts::isAcceptableAccountEmail(bad)) << bad;
}

TEST_F(AppModelCreateSessionTest, NamesComeFromTheLastListing) {
    pelicarte::testing::listSessions(
        model->sessionDirectoryService(),
        {{box.id,
          {listed("work-1"), listed("work-2"), listed("work-3", QString("kc")),
           listed("kc-dev", QString("kc")), listed("kc-dev-2")}}});
    EXPECT_EQ(model->sessionCreationService().suggestedNewSessionName(box.id), "work-3");
    EXPECT_EQ(model->sessionCreationService().suggestedNewSessionName(QUuid::createUuid()),
              "work-1");

    const struct {
        const char* email;
        std::optional<QString> name;
    } cases[] = {
        {"dev@x.io", QString("kc-dev-3")}, {"first.last@x.io", QString("kc-first-last")},
        {"a.b", QString("kc-a-b")},        {"", QString("kc-session")},
        {"@@", QString("kc-session")},     {"@dev@x", QString("kc-dev-3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->tokenAccountsService().accountSessionName(box.id, c.email), c.name)
            << c.email;

    QList<TmuxSession> full;
    full.append(listed("kc-dev"));
    for (int n = 1; n <= 999; ++n) {
        full.append(listed("work-" + QString::number(n)));
        full.append(listed("kc-dev-" + QString::number(n), QString("kc")));
    }
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, full}});
    EXPECT_EQ(model->sessionCreationService().suggestedNewSessionName(box.id), "work-1800000000");
    // With every name taken an account start has no name and starts nothing.
    EXPECT_EQ(model->tokenAccountsService().accountSessionName(box.id, "dev@x.io"), std::nullopt);
}

TEST_F(AppModelCreateSessionTest, ACreationSendsOneRoundTripChecksTheLauncherAndFilesTheSession) {
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("old")}}});
    Running running = start({QString("it's"), std::nullopt, std::nullopt});
    ASSERT_TRUE(running.done());
    EXPECT_EQ(running.value(), std::optional<QString>("it's"));
    EXPECT_EQ(state(), ConnectionState::connected(box.id));
    EXPECT_EQ(filed(), QStringList{"it's"});
    ASSERT_GE(scripted.commands.size(), 4);
    EXPECT_EQ(scripted.commands[0],
              TmuxCommands::createSessionBundledCommand("it's", "claude") + ownerRecord);
    EXPECT_EQ(scripted.commands[1], TmuxCommands::tmuxSessionPresenceProbe("it's", std::nullopt));
    EXPECT_EQ(scripted.commands[2],
              TmuxCommands::capturePaneScrollbackPlain("it's", std::nullopt, 200));
    EXPECT_TRUE(scripted.commands[2].contains("'it'\\''s'"));
    EXPECT_EQ(sites,
              QStringList({"createSession#01", "pollForNewTmuxSession#01", "createSession#02"}));
    // The follow-up listed nothing yet the provisional entry stays until a listing shows it.
    ASSERT_EQ(names(roster()), QStringList({"it's"}));
    EXPECT_EQ(roster()[0].currentCommand, QString("claude"));
    EXPECT_EQ(roster()[0].windowCount, 1);
    EXPECT_EQ(scripted.closes, 0);

    sleeper.advance(1200ms);
    EXPECT_EQ(sites.last(), "createSession#03");
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), std::nullopt);
}

TEST_F(AppModelCreateSessionTest, TheModelsEndStopsTheFollowUpsWait) {
    Running running = start({QString("it's"), std::nullopt, std::nullopt});
    ASSERT_TRUE(running.done());
    ASSERT_FALSE(sleepTokens.isEmpty());
    const CancellationToken launcherCheck = sleepTokens.last();
    EXPECT_FALSE(launcherCheck.isCancelled());
    model = nullptr;
    fixture.model.reset();
    EXPECT_TRUE(launcherCheck.isCancelled());
}

TEST_F(AppModelCreateSessionTest, WithoutALauncherOrWithOnlyAssignmentsNoCheckIsMade) {
    model->preferencesAsking().replaceTerminalLaunchers({});
    Running bare = start({QString("a"), std::nullopt, std::nullopt});
    EXPECT_EQ(bare.value(), std::optional<QString>("a"));
    EXPECT_EQ(scripted.commands[0],
              "tmux new-session -d -s 'a'" + QString(" && { /srv/agents/bin/pelicarte-record-owner "
                                                     "'a' 2>/dev/null || true; }"));
    EXPECT_EQ(model->sessionDirectory().sessionsByServerId().get().value(box.id).value(0).name,
              "a");
    EXPECT_EQ(roster().value(0).currentCommand, std::nullopt);

    Running assigned = start({QString("b"), std::nullopt, QString("FOO=1")});
    EXPECT_EQ(assigned.value(), std::optional<QString>("b"));
    EXPECT_EQ(scripted.sent("-l -- 'FOO=1'"), 1);
    EXPECT_EQ(sites.count("createSession#02"), 0);
    sleeper.advance(2s);
    EXPECT_EQ(sites.count("createSession#03"), 0);
    EXPECT_EQ(scripted.closes, 2);
}

TEST_F(AppModelCreateSessionTest, AMissingLauncherKillsTheSessionAtOnceOrRaisesTheHintLater) {
    scripted.reply = [](const QString& command) {
        if (command.contains("grep -Fx"))
            return ScriptedReply::text("FOUND\n");
        if (command.contains("capture-pane"))
            return ScriptedReply::text("$ nosuch\nbash: nosuch: command not found\n");
        return ScriptedReply::text({});
    };
    Running early = start({QString("w"), std::nullopt, QString("nosuch --flag")});
    EXPECT_EQ(early.value(), std::optional<QString>());
    ASSERT_EQ(state().kind(), ConnectionState::Kind::failed);
    EXPECT_EQ(state().diagnostic()->userFacingMessage,
              "Command 'nosuch' was not found on the server.");
    EXPECT_EQ(state().diagnostic()->technicalDetail,
              QString("Launcher base command 'nosuch' was reported missing by the shell inside "
                      "the tmux session."));
    EXPECT_EQ(scripted.sent("kill-session"), 1);
    EXPECT_TRUE(filed().isEmpty());

    // The line shows only at the second capture: the creation stands, the hint follows.
    int captures = 0;
    scripted.reply = [&](const QString& command) {
        if (command.contains("grep -Fx"))
            return ScriptedReply::text("FOUND\n");
        if (command.contains("capture-pane") && ++captures == 2)
            return ScriptedReply::text("bash: nosuch: command not found\n");
        return ScriptedReply::text({});
    };
    Running late = start({QString("w2"), std::nullopt, QString("nosuch")});
    EXPECT_EQ(late.value(), std::optional<QString>("w2"));
    sleeper.advance(1100ms);
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), std::nullopt);
    sleeper.advance(100ms);
    const MissingLauncherHint hint{box.id, "w2", "nosuch"};
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), hint);
    EXPECT_EQ(state(), ConnectionState::connected(box.id));
    model->sessionCreationService().dismissMissingLauncherHint(box.id, "w");
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), hint);
    model->sessionCreationService().dismissMissingLauncherHint(box.id, "w2");
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), std::nullopt);
}

TEST_F(AppModelCreateSessionTest, ASessionThatNeverShowsFailsAfterFiveSecondsAndStaysAlone) {
    scripted.reply = [](const QString&) { return ScriptedReply::text("MISSING\n"); };
    Running running = start({QString("w"), std::nullopt, std::nullopt});
    EXPECT_FALSE(running.done());
    sleeper.advance(4900ms);
    EXPECT_FALSE(running.done());
    sleeper.advance(100ms);
    ASSERT_TRUE(running.done());
    EXPECT_EQ(running.value(), std::optional<QString>());
    EXPECT_EQ(state().diagnostic()->userFacingMessage,
              "The new terminal started but its agent didn't finish coming up, so it closed.");
    EXPECT_EQ(sites.count("pollForNewTmuxSession#01"), 10);
    EXPECT_EQ(sites.last(), "pollForNewTmuxSession#02");
    EXPECT_EQ(scripted.sent("kill-session"), 0);
    EXPECT_TRUE(filed().isEmpty());
    EXPECT_TRUE(roster().isEmpty());
    EXPECT_EQ(scripted.closes, 1);
}

TEST_F(AppModelCreateSessionTest, AZeroTimeoutProbesExactlyOnceAfterTheDeadline) {
    const auto connection = std::make_shared<ScriptedServer::Connection>(scripted);
    EXPECT_TRUE(runTask(model->sessionCreationService().pollForNewTmuxSession(
        connection, "w", 0, QString("kc"), recordingSites())));
    EXPECT_EQ(sites, QStringList{"pollForNewTmuxSession#02"});
    EXPECT_EQ(scripted.commands, QStringList{TmuxCommands::tmuxSessionPresenceProbe("w", "kc")});
    // A failing probe counts as absence.
    scripted.reply = [](const QString&) { return ScriptedReply::error(SSHError::other("x")); };
    EXPECT_FALSE(runTask(
        model->sessionCreationService().pollForNewTmuxSession(connection, "w", -1, std::nullopt)));
}

TEST_F(AppModelCreateSessionTest, ALaterCreationOutranksAnEarlierFollowUpsListing) {
    scripted.hold = [](const QString& command) { return isListing(command); };
    scripted.reply = [](const QString& command) {
        if (command.contains("grep -Fx"))
            return ScriptedReply::text("FOUND\n");
        return ScriptedReply::text(isListing(command) ? listingLine("stale") : QString());
    };
    Running first = start({QString("one"), std::nullopt, QString("")});
    EXPECT_EQ(names(roster()), QStringList({"one"}));
    // The second creation begins while the first follow-up's listing is held.
    scripted.hold = nullptr;
    scripted.reply = [](const QString& command) {
        return ScriptedReply::text(command.contains("grep -Fx") ? "FOUND\n" : "");
    };
    Running second = start({QString("two"), std::nullopt, QString("")});
    ASSERT_TRUE(second.done());
    scripted.reply = [](const QString&) { return ScriptedReply::text(listingLine("stale")); };
    scripted.release();
    ManualSleeper::drain();
    EXPECT_FALSE(names(roster()).contains("stale"));
}

TEST_F(AppModelCreateSessionTest, AFailingFollowUpListingWithdrawsTheProvisionalEntry) {
    scripted.reply = [](const QString& command) {
        if (isListing(command))
            return ScriptedReply::error(SSHError::other("listing broke"));
        return ScriptedReply::text(command.contains("grep -Fx") ? "FOUND\n" : "");
    };
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("keep")}}});
    Running running = start({QString("w"), std::nullopt, QString("claude")});
    EXPECT_EQ(running.value(), std::optional<QString>("w"));
    ManualSleeper::drain();
    EXPECT_EQ(names(roster()), QStringList{"keep"});
    // The second launcher check still runs.
    sleeper.advance(1200ms);
    EXPECT_EQ(sites.last(), "createSession#03");
}

TEST_F(AppModelCreateSessionTest, CancellingCancelsTheAttemptAndClosesTheConnection) {
    scripted.reply = [](const QString&) { return ScriptedReply::text("MISSING\n"); };
    Running running = start({QString("w"), std::nullopt, std::nullopt});
    ASSERT_FALSE(running.done());
    ASSERT_EQ(state(), ConnectionState::connecting(box.id));
    running.handle.cancel();
    ManualSleeper::drain();
    EXPECT_TRUE(*running.threw);
    EXPECT_NE(state().kind(), ConnectionState::Kind::connecting);
    EXPECT_NE(state().kind(), ConnectionState::Kind::failed);
    EXPECT_EQ(scripted.closes, 1);
}

TEST_F(AppModelCreateSessionTest, BadNamesAndUnknownServersSendNothing) {
    EXPECT_EQ(runTask(model->sessionCreationService().createSession(QUuid::createUuid(), {})),
              std::nullopt);
    EXPECT_EQ(state(), ConnectionState::idle());
    // A name tmux cannot take leaves the server as it was and says why in the log.
    for (const char* name : {"", "a\nb", "tab\there", "bell\a"}) {
        fixture.log.clear();
        EXPECT_EQ(
            runTask(model->sessionCreationService().createSession(box.id, {QString(name), {}, {}})),
            std::nullopt);
        EXPECT_EQ(state(), ConnectionState::idle()) << name;
        EXPECT_EQ(logMessages(fixture.log, "tmux"),
                  QStringList{"A tmux session name must not be empty or contain control "
                              "characters."})
            << name;
    }
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_TRUE(scripted.commands.isEmpty());
}

} // namespace app_model_create_session_test
