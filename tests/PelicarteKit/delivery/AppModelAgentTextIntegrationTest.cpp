/*
 * Runs the model against a real sshd and tmux and checks that text, menu digits and rename
 * commands reach the agent program as meant, and are held back from anything else. The connection
 * factory is wrapped so that each command run over a background connection lands in commands, and
 * the polling sleep is wrapped so that its pauses land in pauses. Tests steer the agent through
 * agents and read back what it took in. Model and agent run in real time, so a test waits for the
 * agent's screen or events before a step that depends on them.
 */
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// A connection that keeps every command line it runs.
class RecordingConnection : public SSHConnection {
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the connection.
    RecordingConnection(std::shared_ptr<SSHConnection> inner, QStringList& log)
        : m_inner(std::move(inner)), m_log(log) {}

protected:
    // Noted before it runs, so a command that fails or is cancelled is in the list too.
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override {
        m_log.append(command);
        co_return co_await m_inner->runCommand(std::move(command), std::move(cancellation));
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int columns,
                                                                    int rows) override {
        // Terminals pass straight through: what is typed into one is not recorded.
        co_return co_await m_inner->openTerminal(columns, rows);
    }
    QCoro::Task<void> doClose() override { co_await m_inner->close(); }

private:
    std::shared_ptr<SSHConnection> m_inner;
    QStringList& m_log;
};

class RecordingFactory : public SSHConnectionFactoryProviding {
public:
    RecordingFactory(std::shared_ptr<SSHConnectionFactoryProviding> real, QStringList& log)
        : m_real(std::move(real)), m_log(log) {}
    // Each connection gets its own wrapper, and all of them write to the one list, in the order
    // the commands start. A failed connect throws through here and leaves no entry.
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        co_return std::make_shared<RecordingConnection>(co_await m_real->connect(std::move(server)),
                                                        m_log);
    }

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
    QStringList& m_log;
};

// The model against a real sshd and tmux, typing into the stand-in agent; real time throughout.
class AgentTextIntegration : public ModelOverSshd {
protected:
    // The base runs first because the agents are installed on the server it brings up. This
    // happens once, so the tests share that server and its home folder.
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install(agentNames());
    }
    static QStringList agentNames() { return {QStringLiteral("claude"), QStringLiteral("codex")}; }
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        // Notes the pause and then really sleeps, still open to cancellation, so timing stays as
        // it would be and a test can tell whether any polling took place.
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                pauses.append(ns);
                return cancellableSleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        // Wraps the real factory rather than replacing it: commands still travel over SSH to the
        // test server.
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring> secretStore,
                       std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<RecordingFactory>(
                        std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false),
                        commands);
                });
        // Made after the clock, the sleep and the factory are in place, so that it is built with
        // them.
        model = &makeModel();
        model->workspaceListService().replaceWorkspaces({filing});
        // Sessions that the model creates are filed in the active workspace, which is where the
        // creation tests look for them.
        model->workspaceListService().setActiveWorkspace(filing.id);
    }

    // The leading "=" makes tmux match the name exactly; without it a name may also match as a
    // prefix, as "a b c" does for "a b c-2". The closing colon marks it as a session, whose
    // current pane is then read.
    static QString screen(const QString& session, const QString& socket = "default") {
        return tmux("tmux -L " + StandInAgent::quoted(socket) + " capture-pane -p -t " +
                    StandInAgent::quoted("=" + session + ":"));
    }
    // Until the agent has taken that many submissions and shows its ready screen again, the
    // busy time after the last one over.
    bool waitUntilReady(const QString& session, qsizetype submissions) const {
        // The count has to be equal, not just reached: one submission too many keeps this from
        // ever holding.
        return StandInAgent::waitUntil([&] {
            return agents.submitted(session).size() == submissions && agents.idle(session) &&
                   screen(session).contains("Cooked for");
        });
    }
    // Goes through the model's own factory, so commands on this connection are recorded as well.
    std::shared_ptr<SSHConnection> connect() {
        return runTask(
            model->serverConnectionsService().backgroundConnectionFactory()->connect(box));
    }
    // No value means success. Only a DispatchError becomes a result; any other exception goes on
    // and fails the test.
    std::optional<DispatchError::Kind> outcome(QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const DispatchError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
    // Through the delivery into a listed session that the sampler last saw ready.
    std::optional<DispatchError::Kind> send(const QString& session, const QString& payload) {
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .changeStates([&](QHash<SessionStateKey, AwaitingState>& states) {
                states.insert({box.id, session, std::nullopt}, AwaitingState::agentReady);
            });
        return outcome(model->agentDelivery().sendText(box.id, session, std::nullopt, payload));
    }
    std::optional<DispatchError::Kind> paste(const QString& session, const QString& payload,
                                             std::optional<double> recency) {
        // Needs no sampled state, unlike send. Without a recency value it isn't known when the
        // person last typed.
        return outcome(model->agentDelivery().pasteIntoSession(connect(), std::nullopt, session,
                                                               payload, recency));
    }
    // The agent reports the bytes it received, so comparing in UTF-8 also catches damage to the
    // encoding.
    static QList<QByteArray> utf8(const QStringList& texts) {
        QList<QByteArray> bytes;
        for (const QString& text : texts)
            bytes.append(text.toUtf8());
        return bytes;
    }

    StandInAgent agents{*server};
    QStringList commands;
    // Every polling pause the model took, in nanoseconds.
    QList<quint64> pauses;
    AppModel* model = nullptr;
    Workspace filing = workspace(QStringLiteral("Main"), {});
};

TEST_F(AgentTextIntegration, TextAndDraftsReachTheAgentAsTyped) {
    agents.start("w");
    // Each text would break in a different place if it were passed on carelessly: quotes, line
    // breaks, backslashes, shell substitutions, a closing semicolon, which tmux takes as a command
    // separator, and characters outside ASCII.
    const QStringList payloads{
        "it's 'quoted'", "one\ntwo\nthree", "back\\slash \\\\n", "$(touch x) `touch y`", "a;b;",
        "é✳ ;"};
    for (const QString& payload : payloads)
        ASSERT_EQ(send("w", payload), std::nullopt) << payload.toStdString();
    EXPECT_EQ(agents.submitted("w"), utf8(payloads));
    // No readable piece of a text may stand in a command line, where the remote shell or tmux
    // would get to interpret it.
    for (const QString& command : commands)
        for (const char* piece : {"quoted", "three", "slash", "touch", "a;b", "é"})
            EXPECT_FALSE(command.contains(QString::fromUtf8(piece))) << command.toStdString();
    EXPECT_EQ(agents.count("w", "C-u"), 0) << "the faint placeholder is no draft";
    // The paste buffers used on the way have to be gone afterwards.
    EXPECT_EQ(tmux("tmux list-buffers"), QString());
    // These files would exist if a shell had carried out the substitutions in the fourth text.
    EXPECT_FALSE(QFile::exists(agents.home() + "/x") || QFile::exists(agents.home() + "/y"));

    // The person's draft: held while their typing is recent or unknown, else set aside. It is
    // a draft at a ready prompt only once the last submission's busy screen has gone: in a busy
    // agent's box it is queued text, which a paste does not hold for.
    tmux("tmux send-keys -t '=w:' -l 'my own draft'");
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        const QString shown = screen("w");
        return shown.contains("my own draft") && !shown.contains("esc to interrupt");
    }));
    // Counts whatever the agent notices, not only submissions, so a stray key during a held paste
    // would show.
    const qsizetype eventsBefore = agents.events("w").size();
    // Unknown typing time holds the paste, and so does exactly 600. The paste below goes through
    // at 600.5, so the limit itself still counts as recent.
    for (const std::optional<double> recency : {std::optional<double>(), std::optional(600.0)})
        EXPECT_EQ(paste("w", "not now", recency), DispatchError::Kind::heldUserDraft);
    EXPECT_EQ(agents.events("w").size(), eventsBefore) << "the pane was left untouched";

    ASSERT_EQ(paste("w", "the task", 600.5), std::nullopt);
    EXPECT_EQ(agents.submitted("w").last(), QByteArray("the task"));
    // One C-u empties the box for the task, and the draft is then put back. Restoring it must not
    // press Enter: six texts and the task make seven submissions, as checked below.
    EXPECT_EQ(agents.count("w", "C-u"), 1);
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return screen("w").contains("my own draft"); }))
        << "the draft is back, unsent";
    EXPECT_EQ(agents.submitted("w").size(), payloads.size() + 1);

    // Renames: Claude's command takes the name inline, Codex's comes alone and then the name.
    tmux("tmux send-keys -t '=w:' C-u");
    // The restored draft has to be off the screen before the renames, or they would find text in
    // the box.
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return !screen("w").contains("my own draft"); }));
    ASSERT_TRUE(waitUntilReady("w", payloads.size() + 1));
    EXPECT_TRUE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "w", std::nullopt, "Fix 'the' parser;", AgentProfile::claude())));
    ASSERT_TRUE(waitUntilReady("w", payloads.size() + 2));
    EXPECT_TRUE(runTask(model->agentDelivery().sendRenameCommand(box.id, "w", std::nullopt,
                                                                 "é name", AgentProfile::codex())));
    // Seven submissions came before, Claude's rename adds one and Codex's adds two, which makes
    // ten. mid(7) below picks out those last three.
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return agents.submitted("w").size() == 10; }));
    EXPECT_EQ(agents.submitted("w").mid(7),
              utf8({"/rename Fix 'the' parser;", "/rename", "é name"}));
    EXPECT_EQ(tmux("tmux list-buffers"), QString());
}

TEST_F(AgentTextIntegration, OnlyAnAgentIsTypedIntoAndOnlyAReadyOneIsPressedAgain) {
    agents.start("deaf");
    agents.control("deaf", "deaf");
    EXPECT_EQ(send("deaf", "hello"), DispatchError::Kind::submitUnconfirmed);
    // The first Enter and two repeats make three. After that the send gives up and says that it
    // couldn't confirm.
    EXPECT_EQ(agents.count("deaf", "enter"), 3) << "two more Enters, no further";

    agents.start("busy");
    agents.control("busy", "busy");
    // For a busy agent the text is queued, which counts as delivered. Pressing Enter again could
    // submit something else, so one press is all there may be.
    EXPECT_EQ(paste("busy", "queued", std::nullopt), std::nullopt);
    EXPECT_EQ(agents.count("busy", "enter"), 1);

    agents.control("busy", "menu");
    // Runs the built keystroke command in tmux directly, without the model, to show that its digit
    // reaches the menu.
    tmux(*TmuxCommands::selectionDigitKeystrokeCommand("busy", 2, std::nullopt));
    EXPECT_TRUE(StandInAgent::waitUntil([&] { return agents.events("busy").contains("pick:2"); }));

    // An exited agent leaves a shell, which would run what it is sent.
    agents.start("gone");
    ASSERT_EQ(send("gone", "/exit"), std::nullopt);
    // Waits until tmux reports bash in the pane. Earlier than that, the text could still meet the
    // agent on its way out.
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        return tmux("tmux display-message -p -t '=gone:' '#{pane_current_command}'").trimmed() ==
               "bash";
    }));
    // send() has just marked this session as ready in the sampled states, so the refusal shows
    // that the delivery looks at the pane itself and doesn't rely on the sample.
    EXPECT_EQ(send("gone", "touch ~/pwned"), DispatchError::Kind::notAtAgentPrompt);
    EXPECT_FALSE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "gone", std::nullopt, "touch ~/pwned2", AgentProfile::claude())));
    // A command sent by mistake needs time to run. Without the pause the files could be absent
    // simply because the check came too early.
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(agents.home() + "/pwned"));
    EXPECT_FALSE(QFile::exists(agents.home() + "/pwned2"));
    EXPECT_EQ(paste("nosuch", "hello", std::nullopt), DispatchError::Kind::sessionUnreachable);
}

TEST_F(AgentTextIntegration, NewAgentSessionsStartUnderFreeNamesOnTheLaunchersSocket) {
    const std::shared_ptr<SSHConnection> connection = connect();
    runTask(model->agentDelivery().ensureManagedLauncherAvailable(connection, "kc"));
    // The loop expects each of these names to be refused with an error that carries the name.
    for (const QString& launcher : {QStringLiteral("ls"), QStringLiteral("a;b"), QString()}) {
        const qsizetype sent = commands.size();
        try {
            runTask(model->agentDelivery().ensureManagedLauncherAvailable(connection, launcher));
            ADD_FAILURE() << launcher.toStdString();
        } catch (const DispatchError& error) {
            EXPECT_EQ(error, DispatchError::managedLauncherUnavailable(launcher));
        }
        // "ls" costs one command, so the server is asked about it. The name with a semicolon and
        // the empty one are refused before anything is sent, which keeps them out of a shell.
        EXPECT_EQ(commands.size() - sent, launcher == "ls" ? 1 : 0);
    }

    // Colons and dots separate the parts of a tmux target, so they become spaces: "a:b.c" gives "a
    // b c". The same request again finds that name taken and gets "-2", and a request without a
    // name gets "work-1".
    EXPECT_EQ(runTask(model->sessionCreationService().createAgentSessionAndSend(
                  QStringLiteral("a:b.c"), "first")),
              "a b c");
    EXPECT_EQ(runTask(model->sessionCreationService().createAgentSessionAndSend(
                  QStringLiteral("a:b.c"), "second")),
              "a b c-2");
    EXPECT_EQ(
        runTask(model->sessionCreationService().createAgentSessionAndSend(std::nullopt, "third")),
        "work-1");
    EXPECT_EQ(agents.submitted("a b c"), utf8({"first"}));
    EXPECT_EQ(agents.submitted("a b c-2"), utf8({"second"}));
    EXPECT_EQ(agents.submitted("work-1"), utf8({"third"}));
    const QList<TmuxSession> roster =
        model->sessionDirectory().sessionsByServerId().get().value(box.id);
    // All three have to be on the launcher's socket and already in the model's roster when the
    // calls return.
    EXPECT_EQ(std::count_if(
                  roster.cbegin(), roster.cend(),
                  [](const TmuxSession& session) { return session.socketName == QString("kc"); }),
              3);
    const QList<WorkspaceItem> filed = model->workspaceList().workspaces().get()[0].items;
    EXPECT_EQ(names(filed), QStringList({"a b c", "a b c-2", "work-1"}));
    // The socket is part of what identifies a session, so the filed item has to carry it to point
    // at the right one.
    for (const WorkspaceItem& item : filed)
        EXPECT_EQ(item.socketName, QString("kc"));
}

TEST_F(AgentTextIntegration, InstructionsAndMenuDigitsReachOnlyALiveAgentOnce) {
    agents.start("picker");
    agents.control("picker", "menu");
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return screen("picker").contains("1. Yes"); }));
    EXPECT_EQ(runTask(model->agentCommands().sendSelectionDigit(box.id, "picker", std::nullopt, 3)),
              SelectionDigitSendResult::sent);
    // The whole list is compared, so a second digit or an Enter after it would fail here.
    EXPECT_EQ(agents.events("picker"), QStringList{"pick:3"}) << "one keystroke, no Enter";

    agents.start("ended");
    // The spaces and the line break around the instruction are trimmed off: the agent receives
    // "/exit" alone.
    ASSERT_EQ(
        runTask(model->agentCommands().sendInstruction(box.id, "ended", std::nullopt, "  /exit\n")),
        InstructionSendResult::sent);
    EXPECT_EQ(agents.submitted("ended"), utf8({"/exit"}));
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        return tmux("tmux display-message -p -t '=ended:' '#{pane_current_command}'").trimmed() ==
               "bash";
    }));
    const qsizetype sent = commands.size();
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "ended", std::nullopt,
                                                             "touch ~/pwned")),
              InstructionSendResult::sessionEnded);
    // The refusal comes before any text is loaded into a tmux buffer, not merely before it is
    // pasted.
    EXPECT_TRUE(commands.mid(sent).filter("load-buffer").isEmpty());
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(agents.home() + "/pwned"));
}

// A decision the agent waits on is the very turn an answer is for: the answer goes in at once,
// whether the sampler saw the decision or not yet, and never waits for a ready prompt that a
// decision does not show.
TEST_F(AgentTextIntegration, AnAnswerToADecisionGoesInAtOnce) {
    for (const bool sampled : {true, false}) {
        const QString session = sampled ? "sampled" : "unsampled";
        agents.start(session, "codex");
        agents.control(session, "menu");
        ASSERT_TRUE(
            StandInAgent::waitUntil([&] { return screen(session).contains("Yes, proceed"); }));
        // In the other round no state is entered for this session, so the model has to recognise
        // the decision from the pane.
        if (sampled)
            pelicarte::testing::SampledValues(model->statusSamplingService())
                .changeStates([&](QHash<SessionStateKey, AwaitingState>& states) {
                    states.insert({box.id, session, std::nullopt},
                                  AwaitingState::agentAwaitingDecision);
                });
        // Drops the pauses of the round before, so the check below concerns this instruction
        // alone.
        pauses.clear();
        EXPECT_EQ(
            runTask(model->agentCommands().sendInstruction(box.id, session, std::nullopt, " 1\n")),
            InstructionSendResult::sent)
            << session.toStdString();
        // " 1\n" is trimmed to "1", which the menu takes as its choice, and one Enter follows.
        EXPECT_EQ(agents.events(session), QStringList({"pick:1", "enter"}))
            << session.toStdString();
        EXPECT_EQ(pauses, QList<quint64>()) << session.toStdString() << ": no poll, no second look";
    }
}

// A session Dispatch starts is listed, filed where it stays, while its agent still comes up.
TEST_F(AgentTextIntegration, ADispatchedSessionIsListedWhileItsAgentComesUp) {
    // The launcher holds the agent back until the gate opens.
    const QString gate = agents.home() + "/kc-gate";
    // A gate file already there would let the agent start at once, and the test would show
    // nothing.
    QFile::remove(gate);
    // Replaces the launcher with a script that loops until the gate file exists. The exec then
    // puts the agent in the shell's place, so the pane runs the agent and not a shell waiting for
    // it.
    writeScript("kc", ("while [ ! -e " + StandInAgent::quoted(gate) +
                       " ]; do sleep 0.1; done; exec \"$HOME/bin/claude\" " +
                       StandInAgent::quoted(StandInAgent::screens()) + " " +
                       StandInAgent::quoted(agents.stateRoot()))
                          .toUtf8());
    const auto open = [&] { writeFile("kc-gate", {}); };
    std::optional<bool> filedWhileHeld;
    // Context object for the subscription and the timer. It is declared after the values the
    // callback captures by reference and so goes away before them; a timer that hasn't fired by
    // then is dropped.
    QObject watch;
    model->sessionDirectory().sessionsByServerId().subscribe(
        &watch, [&](const QHash<QUuid, QList<TmuxSession>>& rosters) {
            const QList<TmuxSession> listed = rosters.value(box.id);
            const bool shown =
                std::any_of(listed.cbegin(), listed.cend(), [](const TmuxSession& s) {
                    return s.name == "gated" && s.socketName == QString("kc");
                });
            // Takes only the first roster that shows the session while the gate is shut. If the
            // timer opened the gate first, filedWhileHeld stays empty and the check after the call
            // fails.
            if (!shown || filedWhileHeld || QFile::exists(gate))
                return;
            // Read before the gate opens, so a session that is listed first and filed later gives
            // false.
            filedWhileHeld =
                names(model->workspaceList().workspaces().get()[0].items).contains("gated");
            open();
        });
    // Should the session not show, the agent comes up all the same, later.
    QTimer::singleShot(10000, &watch, open);
    // The call delivers the text as well, so it can't finish until the agent is up. The roster
    // callback and the timer have to run while it waits, or the gate would stay shut.
    EXPECT_EQ(runTask(model->sessionCreationService().createAgentSessionAndSend(
                  QStringLiteral("gated"), "first")),
              "gated");
    EXPECT_EQ(filedWhileHeld, std::optional(true)) << "listed before the agent could start";
    EXPECT_EQ(agents.submitted("gated"), utf8({"first"}));
    // Makes sure that no launcher script is left waiting, even if the session was never listed.
    open();
    // The launcher was overwritten on a server that all tests in the suite share, hence the second
    // install.
    agents.install(agentNames());
}

} // namespace
