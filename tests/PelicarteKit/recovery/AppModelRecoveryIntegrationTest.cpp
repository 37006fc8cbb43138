#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/recovery/FavoriteReconnection.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/StandInAgent.h"
#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/ListedSessions.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SampledValues.h"
#include "support/model/SkippingClock.h"
#include "support/model/SleepingBy.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_recovery_integration_test {

const QString fixtures = QStringLiteral(PELICARTE_AGENT_FIXTURES);
const QString claudeId = QStringLiteral("0123abcd-1111-2222-3333-444455556666");

// Keeps every command line the model runs; the hook sees each one, and may change it, before it
// runs.
class WatchedConnection : public SSHConnection {
public:
    WatchedConnection(std::shared_ptr<SSHConnection> inner, QStringList& log,
                      std::function<void(QString&)>& hook)
        : m_inner(std::move(inner)), m_log(log), m_hook(hook) {}

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override {
        m_log.append(command);
        if (m_hook)
            m_hook(command);
        co_return co_await m_inner->runCommand(std::move(command), std::move(cancellation));
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int columns,
                                                                    int rows) override {
        co_return co_await m_inner->openTerminal(columns, rows);
    }
    QCoro::Task<void> doClose() override { co_await m_inner->close(); }

private:
    std::shared_ptr<SSHConnection> m_inner;
    QStringList& m_log;
    std::function<void(QString&)>& m_hook;
};

class WatchedFactory : public SSHConnectionFactoryProviding {
public:
    WatchedFactory(std::shared_ptr<SSHConnectionFactoryProviding> real, int& connects,
                   QStringList& log, std::function<void(QString&)>& hook)
        : m_real(std::move(real)), m_connects(connects), m_log(log), m_hook(hook) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        ++m_connects;
        co_return std::make_shared<WatchedConnection>(co_await m_real->connect(std::move(server)),
                                                      m_log, m_hook);
    }

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
    int& m_connects;
    QStringList& m_log;
    std::function<void(QString&)>& m_hook;
};

// The model against a real sshd and tmux, with the stand-in agent and the stand-in launchers in
// the key user's ~/bin. The model's waits sleep a quarter of a second at most and move its clock
// on by the rest, so a 45 s wait polls the real pane for a few seconds only.
class RecoveryIntegration : public ModelOverSshd {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        agents.install({"claude", "codex", "gemini"});
        for (const QString launcher : {"kcr", "kxr", "kgr"})
            install(launcher);

        ModelOverSshd::SetUp();
        fixture.dependencies.clock = std::make_shared<pelicarte::testing::SkippingClock>(skipped);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                return pollingSleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring> secretStore,
                       std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<WatchedFactory>(
                        std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false),
                        connects, commands, hook);
                });
        model = &makeModel();
        model->workspaceListService().replaceWorkspaces({filing});
        model->workspaceListService().setActiveWorkspace(filing.id);
    }
    void TearDown() override {
        hook = nullptr;
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    QCoro::Task<void> pollingSleep(std::chrono::nanoseconds duration, CancellationToken token) {
        const std::chrono::nanoseconds real = std::min<std::chrono::nanoseconds>(duration, 250ms);
        co_await cancellableSleep(real, token);
        skipped += duration - real;
        if (duration >= 5s && sweepOnLongWaits) {
            co_await cancellableSleep(3s, token);
            co_await sweep();
        }
    }
    QCoro::Task<void> sweep() {
        co_await model->sessionDiscoveryService().refreshSessions(box.id);
        co_await model->sessionDiscoveryService().sampleSessionStatuses(box.id);
    }

    void install(const QString& name) {
        QFile::remove(home + "/bin/" + name);
        ASSERT_TRUE(QFile::copy(fixtures + "/" + name, home + "/bin/" + name));
    }
    static QString tmux(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command)).trimmed();
    }
    static QString paneCommand(const QString& name) {
        return tmux("tmux display-message -p -t " + StandInAgent::quoted("=" + name + ":") +
                    " '#{pane_current_command}'");
    }
    // A stand-in agent that has exited to its shell.
    void exitedAgent(const QString& name) {
        agents.start(name);
        agents.control(name, "claude-exited");
        ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneCommand(name) == "bash"; }));
    }
    void fileConversation(const QString& name, const ProviderSessionRef& ref) {
        QList<Workspace> workspaces = model->workspaceList().workspaces().get();
        WorkspaceItem filed = item(box.id, name);
        filed.providerSessionRef = ref;
        if (ref.agentKind == AgentKind::claude)
            filed.claudeConversationId = ref.sessionId;
        workspaces[0].items.append(filed);
        model->workspaceListService().replaceWorkspaces(workspaces);
    }
    static ProviderSessionRef reference(AgentKind kind, const QString& id) {
        ProviderSessionRef ref = ProviderSessionRef::claude(id, std::nullopt);
        ref.agentKind = kind;
        return ref;
    }
    ConnectionState state() const {
        return model->serverConnectionsService().connectionState().get();
    }
    QStringList sent(const QString& containing) const { return commands.filter(containing); }

    // The hint of a successful one-click recovery, or why it failed.
    std::variant<QString, OneClickRecoverError::Kind> quick(const QString& session) {
        const OneClickRecoverOutcome outcome =
            runTask(model->sessionRecoveryService().quickRecoverSession(
                box.id, session, std::nullopt, std::nullopt));
        if (const auto* error = std::get_if<OneClickRecoverError>(&outcome))
            return error->kind;
        return std::get<OneClickRecoverResult>(outcome).hint;
    }

    StandInAgent agents{*server};
    QString home;
    int connects = 0;
    QStringList commands;
    // Sees, and may change, each command before it runs.
    std::function<void(QString&)> hook;
    std::chrono::nanoseconds skipped{0};
    // Long waits (an automatic resume's check) give the agent 3 s and then sample the server.
    bool sweepOnLongWaits = false;
    AppModel* model = nullptr;
    Workspace filing = workspace(QStringLiteral("Main"), {});
};

TEST_F(RecoveryIntegration, ListsEveryLauncherNewestFirstOrTellsTheLauncherIsMissing) {
    // Equal ages order by title, then Claude Code before Codex; an age the list cannot read
    // comes last. No Qwen launcher is installed, so its listing fails and is dropped.
    writeFile("kcr-listing", "## 1. Beta\n# 5 minutes ago \302\267 3 msgs\n"
                             "kcr 11111111-1111-4111-8111-111111111111\n"
                             "## 2. Aardvark\n# somewhere else\n"
                             "kcr 22222222-2222-4222-8222-222222222222\n"
                             "## 3. Older\n# 2 hours ago\n"
                             "kcr 33333333-3333-4333-8333-333333333333\n");
    writeFile("kxr-listing", "## 1. Beta\n# 5 minutes ago\nkxr bob --profile work X1\n"
                             "## 2. Alpha\n# 5 minutes ago\nkxr X2\n");
    writeFile("kgr-listing", "## 1. Fresh\n# just now\nkgr G1\n");
    const QList<KCRScriptParser::Entry> entries =
        runTask(model->sessionRecoveryService().listRecoverableSessions(box.id));
    QStringList order;
    for (const KCRScriptParser::Entry& entry : entries)
        order.append(entry.sessionId.left(2));
    EXPECT_EQ(order, QStringList({"G1", "X2", "11", "X1", "33", "22"}));
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[3].ownerUser, "bob");
    EXPECT_EQ(entries[3].resumeProfile, "work");
    EXPECT_EQ(entries[3].agentKind, AgentKind::codex);
    EXPECT_EQ(entries[0].agentKind, AgentKind::gemini);

    // A user without any launcher: the Claude Code listing's error.
    for (const QString launcher : {"kcr", "kxr", "kgr"})
        QFile::remove(home + "/bin/" + launcher);
    try {
        runTask(model->sessionRecoveryService().listRecoverableSessions(box.id));
        ADD_FAILURE() << "no error";
    } catch (const TmuxService::RecoverError& error) {
        EXPECT_EQ(error.kind(), TmuxService::RecoverError::Kind::kcrNotInstalled);
    }

    // A removed server lists nothing and connects nowhere.
    const int before = connects;
    EXPECT_TRUE(
        runTask(model->sessionRecoveryService().listRecoverableSessions(QUuid::createUuid()))
            .isEmpty());
    EXPECT_EQ(connects, before);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::idle);
}

TEST_F(RecoveryIntegration, RecoversAClaudeConversationIntoANumberedSessionAndFilesIt) {
    for (const QString taken : {"recover-0123abcd", "recover-0123abcd-2"})
        tmux("tmux new-session -d -s " + taken + " 'sleep 600'");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    ASSERT_EQ(roster().size(), 2);
    // Filed elsewhere already: "default" is the default socket, "other" is another server.
    Workspace elsewhere = workspace("Elsewhere", {item(box.id, "recover-0123abcd-3", "default"),
                                                  item(box.id, "recover-0123abcd-3", "other")});
    QList<Workspace> withElsewhere = model->workspaceList().workspaces().get();
    withElsewhere.append(elsewhere);
    model->workspaceListService().replaceWorkspaces(withElsewhere);
    // A refresh of the server begins while the recovery starts its session: its list stands.
    const QList<TmuxSession> refreshed{listed("from-the-refresh")};
    hook = [&](const QString& command) {
        if (!command.startsWith("tmux new-session"))
            return;
        model->serverConnectionsService().beginConnectionStateAttempt(box.id,
                                                                      SessionWriteSource::refresh);
        pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, refreshed}});
    };

    const std::optional<QString> name =
        runTask(model->sessionRecoveryService().recoverClaudeSession(box.id, claudeId, "bob",
                                                                     std::nullopt));
    ASSERT_EQ(name, "recover-0123abcd-3");
    EXPECT_EQ(launched("kcr"), QStringList{"[--remote][bob][next][" + claudeId + "][1-200]"});
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return paneCommand(*name) == "claude"; }))
        << "the launcher started the agent in the new session";
    EXPECT_EQ(roster(), refreshed);

    // Filed in the active workspace, beside what the backfill files of the server's sessions.
    const QList<Workspace> workspaces = model->workspaceList().workspaces().get();
    const auto filed =
        std::find_if(workspaces[0].items.cbegin(), workspaces[0].items.cend(),
                     [&](const WorkspaceItem& item) { return item.tmuxSessionName == *name; });
    ASSERT_NE(filed, workspaces[0].items.cend());
    EXPECT_EQ(filed->claudeConversationId, claudeId);
    EXPECT_EQ(workspaces[1].items[0].claudeConversationId, claudeId);
    EXPECT_EQ(workspaces[1].items[0].providerSessionRef->ownerUser, "bob");
    EXPECT_EQ(workspaces[1].items[1].claudeConversationId, std::nullopt);
    const LiveTitleKey key{box.id, *name, std::nullopt};
    EXPECT_EQ(model->sessionTitles().claudeSessionIdsByTmux().get().value(key), claudeId);
    EXPECT_EQ(model->sessionTitles().claudeOwnerUsersByTmux().get().value(key), "bob");
}

TEST_F(RecoveryIntegration, AClaudeRecoveryWithoutALiveSessionGivesNothing) {
    // No launcher: nothing, and the server counts as reached.
    QFile::remove(home + "/bin/kcr");
    EXPECT_EQ(runTask(model->sessionRecoveryService().recoverClaudeSession(
                  box.id, claudeId, std::nullopt, std::nullopt)),
              std::nullopt);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::connected);
    EXPECT_TRUE(sent("tmux new-session").isEmpty());

    // A launcher that ends at once leaves no session: nothing filed or remembered.
    install("kcr");
    writeFile("kcr-fails", "");
    EXPECT_EQ(runTask(model->sessionRecoveryService().recoverClaudeSession(box.id, claudeId, "bob",
                                                                           std::nullopt)),
              std::nullopt);
    EXPECT_EQ(launched("kcr").size(), 1);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::connected);
    EXPECT_FALSE(exists("recover-0123abcd"));
    EXPECT_TRUE(model->workspaceList().workspaces().get()[0].items.isEmpty());
    EXPECT_TRUE(model->sessionTitles().claudeSessionIdsByTmux().get().isEmpty());
    EXPECT_TRUE(model->sessionTitles().claudeOwnerUsersByTmux().get().isEmpty());

    // A server that refuses the connection.
    Server closed = box;
    closed.port = 1;
    saveServers(model->savedServersService(), {closed});
    EXPECT_EQ(runTask(model->sessionRecoveryService().recoverClaudeSession(
                  box.id, claudeId, std::nullopt, std::nullopt)),
              std::nullopt);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::failed);
}

TEST_F(RecoveryIntegration, RecoversAnotherAgentsConversationThroughItsLauncher) {
    KCRScriptParser::Entry entry;
    entry.sessionId = "X";
    entry.title = "Tidy the API";
    entry.ownerUser = "bob";
    entry.resumeProfile = "work";
    entry.agentKind = AgentKind::codex;
    EXPECT_EQ(
        runTask(model->sessionRecoveryService().recoverAgentSession(box.id, entry, std::nullopt)),
        "recover-X");
    EXPECT_EQ(launched("kxr"), QStringList{"[bob][--profile][work][X]"});
    EXPECT_TRUE(exists("recover-X"));
    EXPECT_EQ(model->workspaceList().workspaces().get()[0].items.size(), 1);

    // An owner that is no single word starts nothing; so do kinds without a listed launcher.
    entry.ownerUser = "a b";
    EXPECT_EQ(
        runTask(model->sessionRecoveryService().recoverAgentSession(box.id, entry, std::nullopt)),
        std::nullopt);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::connected);
    EXPECT_EQ(launched("kxr").size(), 1);
    const int before = connects;
    for (const AgentKind kind : {AgentKind::claude, AgentKind::grok, AgentKind::unknown}) {
        entry.ownerUser = std::nullopt;
        entry.agentKind = kind;
        EXPECT_EQ(runTask(model->sessionRecoveryService().recoverAgentSession(box.id, entry,
                                                                              std::nullopt)),
                  std::nullopt);
    }
    EXPECT_EQ(connects, before);
}

TEST_F(RecoveryIntegration, OneClickRecoveryStartsWhatTheEndedSessionHeld) {
    using Kind = OneClickRecoverError::Kind;
    fileConversation("codex-work", reference(AgentKind::codex, "C1"));
    EXPECT_EQ(quick("codex-work"),
              (std::variant<QString, Kind>("Resumed the same OpenAI Codex conversation on a "
                                           "fresh terminal.")));
    EXPECT_EQ(launched("kxr"), QStringList{"[C1]"});
    EXPECT_TRUE(exists("recover-C1"));

    const int before = connects;
    fileConversation("grok-work", reference(AgentKind::grok, "G1"));
    EXPECT_EQ(quick("grok-work"), (std::variant<QString, Kind>(Kind::unsupportedProvider)));
    EXPECT_EQ(connects, before);

    // An upper-case id is no rescue target: the launcher gets the id alone. A session that came
    // through the remote-on-Mac tunnel says so.
    const QString upper = claudeId.toUpper();
    fileConversation("kcssh-work", ProviderSessionRef::claude(upper, std::nullopt));
    EXPECT_EQ(quick("kcssh-work"),
              (std::variant<QString, Kind>(
                  "Resuming the exact conversation that was in this terminal. (This conversation "
                  "came from a remote-on-Mac tunnel, so the account swap only applies to the new "
                  "terminal on this server \u2014 not to the original Mac session.)")));
    EXPECT_EQ(launched("kcr"), QStringList{"[" + upper + "]"});
    EXPECT_TRUE(
        StandInAgent::waitUntil([&] { return paneCommand("recover-0123ABCD") == "claude"; }));
    EXPECT_EQ(model->workspaceList().workspaces().get()[0].items.last().tmuxSessionName,
              "recover-0123ABCD");

    fileConversation("work", ProviderSessionRef::claude(claudeId, std::nullopt));
    EXPECT_EQ(quick("work"), (std::variant<QString, Kind>(
                                 "Resumed the same conversation on a fresh, healthy account.")));
    EXPECT_EQ(launched("kcr").last(), "[next][" + claudeId + "][1-200]");

    // A launcher that ends at once: the session never shows.
    writeFile("kcr-fails", "");
    fileConversation("gone", ProviderSessionRef::claude("feedbeef-gone", std::nullopt));
    const qsizetype filed = model->workspaceList().workspaces().get()[0].items.size();
    EXPECT_EQ(quick("gone"), (std::variant<QString, Kind>(Kind::sessionDidNotAppear)));
    EXPECT_EQ(model->workspaceList().workspaces().get()[0].items.size(), filed);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::connected);
}

TEST_F(RecoveryIntegration, ResumesInPlaceOnTheSessionsOwnSocket) {
    using Result = AccountResume::InPlaceResumeResult;
    using Kind = AccountResume::InPlaceResumeKind;
    const QString resume = "kcr next '" + claudeId + "' 1-200";
    exitedAgent("w");
    EXPECT_EQ(runTask(model->accountResumeService().resumeInPlace(box.id, "w", "default", resume)),
              (Result{Kind::confirmed, {}}));
    EXPECT_EQ(launched("kcr"), QStringList{"[next][" + claudeId + "][1-200]"});
    EXPECT_EQ(sent("send-keys").size(), 1);
    EXPECT_TRUE(sent("send-keys")[0].startsWith("tmux -L 'default' send-keys -t "));

    agents.control("w", "claude-exited");
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneCommand("w") == "bash"; }));
    EXPECT_EQ(
        runTask(model->accountResumeService().resumeInPlace(box.id, "w", std::nullopt, resume)),
        (Result{Kind::confirmed, {}}));
    EXPECT_TRUE(sent("send-keys")[1].startsWith("tmux send-keys -t "));
    EXPECT_EQ(launched("kcr").size(), 2);

    // A command that starts no agent is never confirmed; the 45 s pass on the model's clock.
    agents.control("w", "claude-exited");
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneCommand("w") == "bash"; }));
    const QDateTime started = fixture.dependencies.clock->now();
    EXPECT_EQ(
        runTask(model->accountResumeService().resumeInPlace(box.id, "w", std::nullopt, "true")),
        (Result{Kind::notConfirmed, {}}));
    EXPECT_GE(started.secsTo(fixture.dependencies.clock->now()), 45);
}

TEST_F(RecoveryIntegration, ResumesOnAnotherAccountOnlyForClaude) {
    using Result = AccountResume::ResumeOnAnotherAccountResult;
    agents.start("w");
    fileConversation("w", ProviderSessionRef::claude(claudeId, std::nullopt));
    EXPECT_EQ(runTask(model->accountResumeService().resumeOnAnotherAccount(
                  box.id, "w", std::nullopt, "W", " next ")),
              Result::resumed);
    EXPECT_EQ(agents.submitted("w").value(0), "/exit");
    EXPECT_EQ(launched("kcr"), QStringList{"[next][" + claudeId + "]"});
    EXPECT_EQ(paneCommand("w"), "claude");
    EXPECT_EQ(model->accountResumeService().resumeOnAnotherAccountError(box.id, "w", std::nullopt),
              std::nullopt);

    // A Codex session: the text of the cards, and no connection.
    agents.start("x", "codex");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    const int before = connects;
    EXPECT_EQ(runTask(model->accountResumeService().resumeOnAnotherAccount(
                  box.id, "x", std::nullopt, "X", "pro")),
              Result::failed);
    EXPECT_EQ(model->accountResumeService().resumeOnAnotherAccountError(box.id, "x", std::nullopt),
              "Switching accounts only works for Claude Code sessions. OpenAI Codex doesn't "
              "support it \u2014 quit and restart this session on another account instead.");
    EXPECT_EQ(connects, before);
}

TEST_F(RecoveryIntegration, MarkingDoneRenamesAndEndsEachAgentAsItCan) {
    using Result = SessionRecovery::MarkDoneResult;
    const QList<QByteArray> claudeTyped{"/rename done - a/b c", "/exit"};
    const QList<QByteArray> codexTyped{"/rename", "done - x"};
    const struct {
        QString session;
        QString agent;
        Result result;
        QList<QByteArray> typed;
        QString listed;
    } cases[] = {
        {"a/b c", "claude", Result::markedDone, claudeTyped, "done - a/b c"},
        {"x", "codex", Result::markedDone, codexTyped, "done - x"},
        {"g", "gemini", Result::couldNotConfirm, {"/exit"}, "g"},
    };
    for (const auto& c : cases) {
        agents.start(c.session, c.agent);
        agents.control(c.session, "renames");
    }
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session.toStdString());
        EXPECT_EQ(runTask(model->sessionRecoveryService().markSessionDone(box.id, c.session,
                                                                          std::nullopt, " ")),
                  c.result);
        EXPECT_TRUE(StandInAgent::waitUntil([&] { return agents.submitted(c.session) == c.typed; }))
            << agents.submitted(c.session).join('|').toStdString();
        EXPECT_TRUE(exists(c.listed));
    }
    EXPECT_EQ(sent("load-buffer -b 'pelicarte-markdone-a-b-c'").size(), 1);
    EXPECT_EQ(sent("load-buffer -b 'pelicarte-markdone-cmd-x'").size(), 1);
    EXPECT_EQ(sent("load-buffer -b 'pelicarte-markdone-arg-x'").size(), 1);
    EXPECT_EQ(tmux("tmux list-buffers"), QString());
    EXPECT_EQ(paneCommand("g"), "bash");
}

// The agent exits as asked, but only after the sweep that follows the mark, as a real agent may
// take its time: neither that sweep nor the later ones, under either name, count it broken.
TEST_F(RecoveryIntegration, AnAgentEndedByMarkingDoneIsNeverBroken) {
    const SessionStateKey done{box.id, "done - w", std::nullopt};
    fileConversation("w", ProviderSessionRef::claude(claudeId, std::nullopt));
    agents.start("w");
    agents.control("w", "renames");
    runTask(sweep());
    ASSERT_EQ(model->statusSampling().sessionStates().get().value({box.id, "w", std::nullopt}),
              AwaitingState::agentReady);
    // The exit is held back: the agent gets only an empty Enter for now.
    hook = [](QString& command) { command.replace("'/exit' Enter", "'' Enter"); };

    EXPECT_EQ(
        runTask(model->sessionRecoveryService().markSessionDone(box.id, "w", std::nullopt, "w")),
        SessionRecovery::MarkDoneResult::markedDone);
    runTask(sweep());
    EXPECT_EQ(model->statusSampling().sessionStates().get().value(done), AwaitingState::agentReady);
    agents.control("w", "claude-exited");
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneCommand("done - w") == "bash"; }));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        runTask(sweep());
        EXPECT_TRUE(model->sessionGroups().brokenConnectionSessions().isEmpty());
        EXPECT_FALSE(model->statusSampling().sessionStates().get().values().contains(
            AwaitingState::shellAfterAgent));
    }
}

TEST_F(RecoveryIntegration, MarkingDoneTypesNothingIntoABareShell) {
    exitedAgent("sh");
    EXPECT_EQ(runTask(model->sessionRecoveryService().markSessionDone(box.id, "sh", std::nullopt,
                                                                      "$(touch ~/pwned)")),
              SessionRecovery::MarkDoneResult::failed);
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(home + "/pwned"));
    EXPECT_TRUE(sent("load-buffer").isEmpty());
    EXPECT_TRUE(agents.submitted("sh").isEmpty());
}

// The sampler sees the agent exit, the exit notice starts the resume, and the next samples judge
// it: the whole loop on the real pane.
TEST_F(RecoveryIntegration, AutoResumeBringsAnExitedAgentBack) {
    const SessionStateKey key{box.id, "w", std::nullopt};
    int completions = 0;
    model->preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
    QObject::connect(&model->accountResumeService(),
                     &AccountResume::automaticResumeAttemptDidComplete, [&] { ++completions; });
    fileConversation("w", ProviderSessionRef::claude(claudeId, std::nullopt));
    agents.start("w");
    runTask(sweep());
    ASSERT_EQ(model->statusSampling().sessionStates().get().value(key), AwaitingState::agentReady);

    sweepOnLongWaits = true;
    agents.control("w", "claude-exited");
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneCommand("w") == "bash"; }));
    runTask(sweep());
    EXPECT_EQ(model->accountResumeService().autoResumeAttemptCount(key), 1);
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return completions == 1; }));

    EXPECT_EQ(launched("kcr"), QStringList{"[next][" + claudeId + "][1-200]"});
    EXPECT_EQ(
        logMessages(fixture.log, "auto-resume").filter("Typed '"),
        QStringList{"Typed 'kcr next '" + claudeId + "' 1-200' into 'w' (trigger: deadShell)"});
    EXPECT_EQ(logMessages(fixture.log, "auto-resume").filter("\"outcome\"").size(), 1);
    EXPECT_EQ(logMessages(fixture.log, "auto-resume").filter("\"outcome\":\"recovered\"").size(),
              1);
    EXPECT_EQ(paneCommand("w"), "claude");
}

TEST_F(RecoveryIntegration, AutoResumeHoldsBackWhereItMust) {
    int completions = 0;
    QObject::connect(&model->accountResumeService(),
                     &AccountResume::automaticResumeAttemptDidComplete, [&] { ++completions; });
    model->accountResumeService().autoResumeInPlace().failurePause = 1ms;
    const auto exited = [&](const SessionStateKey& key, const ProviderSessionRef& ref) {
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .changeStates([&](QHash<SessionStateKey, AwaitingState>& states) {
                states.insert(key, AwaitingState::shellAfterAgent);
            });
        QList<Workspace> workspaces = model->workspaceList().workspaces().get();
        WorkspaceItem filed = item(key.serverId, key.sessionName);
        filed.providerSessionRef = ref;
        workspaces[0].items.append(filed);
        model->workspaceListService().replaceWorkspaces(workspaces);
    };
    const ProviderSessionRef claude = ProviderSessionRef::claude(claudeId, std::nullopt);

    // Switched off, or a Codex conversation: nothing is marked.
    const SessionStateKey off{box.id, "off", std::nullopt};
    exited(off, claude);
    model->accountResumeService().considerAutoResumeInPlace(off, AutoResumeTrigger::deadShell);
    EXPECT_FALSE(model->accountResumeService().isAutoResumedInPlace(off));
    model->preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
    const SessionStateKey codex{box.id, "codex", std::nullopt};
    exited(codex, reference(AgentKind::codex, "C1"));
    model->accountResumeService().considerAutoResumeInPlace(codex, AutoResumeTrigger::deadShell);
    EXPECT_FALSE(model->accountResumeService().isAutoResumedInPlace(codex));

    // Brought into view during the delay: aborted and refunded, nothing typed.
    exitedAgent("f");
    const SessionStateKey focused{box.id, "f", std::nullopt};
    exited(focused, claude);
    model->accountResumeService().considerAutoResumeInPlace(focused, AutoResumeTrigger::deadShell);
    model->sessionWindowsAsking().registerPoppedOutWindow(box.id, "f", std::nullopt);
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(logMessages(fixture.log, "auto-resume").filter("Aborted for 'f'").size(), 1);
    EXPECT_EQ(model->accountResumeService().autoResumeAttemptCount(focused), 0);
    EXPECT_FALSE(model->accountResumeService().isAutoResumedInPlace(focused));
    EXPECT_EQ(connects, 0);

    // A server that refuses: three failed attempts, then the fourth consideration does nothing.
    Server closed = namedServer("Closed");
    closed.hostname = server->host();
    closed.port = 1;
    saveServers(model->savedServersService(), {box, closed});
    const SessionStateKey refused{closed.id, "r", std::nullopt};
    exited(refused, claude);
    model->accountResumeService().considerAutoResumeInPlace(refused, AutoResumeTrigger::deadShell);
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return completions == 4; }));
    QTest::qWait(500);
    EXPECT_EQ(completions, 4);
    EXPECT_EQ(model->accountResumeService().autoResumeAttemptCount(refused), 3);
    EXPECT_EQ(logMessages(fixture.log, "auto-resume").filter("Failed for 'r'").size(), 3);
    model->accountResumeService().considerAutoResumeInPlace(refused, AutoResumeTrigger::deadShell);
    EXPECT_FALSE(model->accountResumeService().isAutoResumedInPlace(refused));
    QTest::qWait(500);
    EXPECT_EQ(completions, 4);
    EXPECT_TRUE(launched("kcr").isEmpty());
}

// A starred session learns its conversation from the listing, outlives its tmux session and
// comes back in a new one, keeping its star.
TEST_F(RecoveryIntegration, AnEndedFavouriteIsResumedAndItsStarMovesOntoTheNewSession) {
    // A Claude Code session that leaves its sidecar, as the listing reads it.
    ASSERT_TRUE(QFile::copy(fixtures + "/claude", home + "/bin/claude-sidecar"));
    tmux("tmux new-session -d -s fav \"$HOME/bin/claude-sidecar " + claudeId +
         " 'Fix the parser'\"");
    tmux("tmux new-session -d -s first 'sleep 600'");
    ASSERT_TRUE(StandInAgent::waitUntil(
        [&] { return !QDir(home + "/.claude/sessions").entryList({"*.json"}).isEmpty(); }));
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    model->favoritesService().setStar(box.id, "fav", std::nullopt, 3);
    model->favoritesService().setStar(box.id, "first", std::nullopt, std::nullopt);
    EXPECT_FALSE(model->favorites().starredSessions().get()[1].claudeConversationId);
    const QDateTime listedAt = fixture.dependencies.clock->now();
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    const StarredSession before = model->favorites().starredSessions().get()[1];
    EXPECT_EQ(before.claudeConversationId, claudeId);
    EXPECT_EQ(before.lastTitle, "Fix the parser");
    ASSERT_TRUE(before.lastSeenConnected);
    EXPECT_GE(*before.lastSeenConnected, listedAt);
    // The listing knows no launcher command: none is remembered.
    EXPECT_FALSE(before.launcherCommand);
    EXPECT_EQ(model->favorites().starredSessions().get()[0].claudeConversationId, std::nullopt);
    const SessionRef fav{box.id, "fav", std::nullopt, {}, {}};
    EXPECT_EQ(model->favorites().favoriteLiveState(fav), FavoriteReconnect::LiveState::connected);
    const qsizetype ran = commands.size();
    EXPECT_EQ(runTask(model->favoriteReconnection().reconnectFavorite(fav)), fav);
    const SessionRef stranger{box.id, "stranger", std::nullopt, {}, {}};
    EXPECT_EQ(runTask(model->favoriteReconnection().reconnectFavorite(stranger)), stranger);
    EXPECT_EQ(commands.size(), ran) << "nothing runs for a live or unstarred session";

    tmux("tmux kill-session -t =fav");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    ASSERT_EQ(model->favorites().starredSessions().get().size(), 2) << "the listing keeps stars";
    EXPECT_EQ(model->favorites().favoriteLiveState(fav),
              FavoriteReconnect::LiveState::disconnectedResumable);
    EXPECT_EQ(model->favorites().rememberedFavoriteTitle(fav), "Fix the parser");
    EXPECT_EQ(model->favorites().disconnectedFavoriteLastSeen(fav), before.lastSeenConnected);

    // A second reconnection while the first runs starts nothing.
    std::optional<std::optional<SessionRef>> second;
    hook = [&](const QString& command) {
        if (command.startsWith("tmux new-session") && !second)
            second = runTask(model->favoriteReconnection().reconnectFavorite(fav));
    };
    const std::optional<SessionRef> back =
        runTask(model->favoriteReconnection().reconnectFavorite(fav));
    hook = nullptr;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sessionName, "recover-0123abcd");
    ASSERT_TRUE(second) << "the second call ran during the first";
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(launched("kcr").size(), 1);
    EXPECT_TRUE(exists("recover-0123abcd"));

    const QList<StarredSession> stars = model->favorites().starredSessions().get();
    ASSERT_EQ(stars.size(), 2);
    EXPECT_EQ(stars[0].tmuxSessionName, "first");
    const StarredSession& moved = stars[1];
    EXPECT_EQ(moved.tmuxSessionName, "recover-0123abcd");
    EXPECT_EQ(moved.socketName, back->socketName);
    EXPECT_EQ(moved.priority, 3);
    EXPECT_EQ(moved.starredAt, before.starredAt);
    EXPECT_EQ(moved.claudeConversationId, claudeId);
    EXPECT_FALSE(model->favorites().isStarred(box.id, "fav", std::nullopt));

    // Without its launcher the recovery starts nothing and the star stays where it is.
    QFile::remove(home + "/bin/kcr");
    tmux("tmux kill-session -t =recover-0123abcd");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    const SessionRef recovered{box.id, "recover-0123abcd", moved.socketName, {}, {}};
    EXPECT_EQ(runTask(model->favoriteReconnection().reconnectFavorite(recovered)), std::nullopt);
    EXPECT_EQ(model->favorites().starredSessions().get()[1].tmuxSessionName, "recover-0123abcd");
}

// A favourite with nothing to resume starts afresh with what launched it, or the default launch.
TEST_F(RecoveryIntegration, AnEndedFavouriteWithoutAConversationStartsAfresh) {
    model->preferencesAsking().replaceTerminalLaunchers({});
    StarredSession withLauncher = star(box.id, "launched");
    withLauncher.launcherCommand = QStringLiteral("claude");
    withLauncher.priority = 2;
    showStarred(fixture, {withLauncher, star(box.id, "bare")});

    const std::optional<SessionRef> back = runTask(model->favoriteReconnection().reconnectFavorite(
        {box.id, "launched", std::nullopt, {}, {}}));
    ASSERT_TRUE(back);
    EXPECT_TRUE(exists(back->sessionName));
    ASSERT_EQ(sent("tmux new-session").size(), 1);
    EXPECT_TRUE(sent("tmux new-session")[0].contains("claude"));
    const std::optional<SessionRef> shell = runTask(
        model->favoriteReconnection().reconnectFavorite({box.id, "bare", std::nullopt, {}, {}}));
    ASSERT_TRUE(shell);
    EXPECT_NE(shell->sessionName, back->sessionName);
    EXPECT_TRUE(exists(shell->sessionName));
    ASSERT_EQ(sent("tmux new-session").size(), 2);
    EXPECT_FALSE(sent("tmux new-session")[1].contains("claude")) << "a plain shell";

    const QList<StarredSession> stars = model->favorites().starredSessions().get();
    ASSERT_EQ(stars.size(), 2);
    EXPECT_EQ(stars[0].tmuxSessionName, back->sessionName);
    EXPECT_EQ(stars[0].priority, 2);
    EXPECT_EQ(stars[0].launcherCommand, "claude");
    EXPECT_EQ(stars[1].tmuxSessionName, shell->sessionName);
    EXPECT_TRUE(launched("kcr").isEmpty()) << "nothing was resumed";

    // A server that refuses: the start's failure is the connection state's, no session results
    // and the star stays as it was.
    Server closed = namedServer("Closed");
    closed.hostname = server->host();
    closed.port = 1;
    saveServers(model->savedServersService(), {box, closed});
    const StarredSession refused = star(closed.id, "refused");
    showStarred(fixture, model->favorites().starredSessions().get() + QList{refused});
    const QList<StarredSession> beforeFailure = model->favorites().starredSessions().get();
    EXPECT_EQ(runTask(model->favoriteReconnection().reconnectFavorite(
                  {closed.id, "refused", std::nullopt, {}, {}})),
              std::nullopt);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::failed);
    EXPECT_EQ(state().serverId(), closed.id);
    EXPECT_EQ(model->favorites().starredSessions().get(), beforeFailure);
}

} // namespace app_model_recovery_integration_test
