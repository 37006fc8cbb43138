#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/AgentChildCounts.h"
#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxListParser.h"
#include "PelicarteCore/tmux/TmuxScripts.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/InProcessTestConnection.h"
#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;
using pelicarte::testing::waitUntil;

namespace {

// A real sshd with tmux sessions on the default socket and on named ones; the sessions run
// stand-in agents, small scripts named like the real programs.
class TmuxServiceIntegration : public pelicarte::testing::SshServerSuite {
protected:
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        const QString bin = server->directory() + "/bin";
        // Agents are found by process name, so the stand-ins are real programs under those names.
        server->runAsKeyUser(QStringLiteral("mkdir -p %1 && for n in claude codex node "
                                            "'my  agent'; do cp /bin/sleep \"%1/$n\"; done")
                                 .arg(bin));
    }
    void SetUp() override {
        connection = pelicarte::testing::systemSshConnection(*server);
        service =
            std::make_unique<TmuxService>(connection, TmuxService::Timing{50ms, 10000ms, 20ms, {}});
    }
    void TearDown() override {
        // Ends every tmux server of the fixture so each test starts from none, waiting for each to
        // be gone: one still ending with many panes fails the next test's first tmux call.
        runTask(connection->close());
        tmux("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && "
             "p=$(tmux -S \"$s\" display-message -p '#{pid}' 2>/dev/null) && "
             "tmux -S \"$s\" kill-server && "
             "while ps -o stat= -p \"$p\" | grep -q '^[^Z]'; do sleep 0.05; done; done; true");
    }

    static QByteArray tmux(const QString& command) { return server->runAsKeyUser(command); }

    void sweepsCaptureOnlyPanesThatMovedOn();

    // The test goes on over an in-process connection, whose commands run in its long-lived shell.
    void useInProcessConnection() {
        runTask(connection->close());
        connection = pelicarte::testing::inProcessSshConnection(*server);
        service =
            std::make_unique<TmuxService>(connection, TmuxService::Timing{50ms, 10000ms, 20ms, {}});
    }

    // Starts a detached session with a shell on socket (default when empty); with an agent, the
    // shell announces it and runs it in the foreground, as a user would.
    static void newSession(const QString& name, const QString& socket = {},
                           const QString& agent = {}) {
        const QString tmuxLine =
            "tmux " + (socket.isEmpty() ? QString() : "-L " + quoted(socket) + " ");
        QString line = tmuxLine + "new-session -d -x 80 -y 24 -s " + quoted(name);
        if (!agent.isEmpty()) {
            const QString start =
                "echo agent ready; " + server->directory() + "/bin/" + agent + " 1000";
            line += " && " + tmuxLine + "send-keys -t " + quoted("=" + name + ":") + " -l " +
                    quoted(start) + " && " + tmuxLine + "send-keys -t " + quoted("=" + name + ":") +
                    " Enter";
        }
        tmux(line);
    }

    static QString quoted(const QString& value) { return "'" + TmuxCommands::escape(value) + "'"; }

    // Whether the session's pane runs command within ten seconds, through the tmux call: a
    // pane's program starts a moment after tmux has made its session.
    static bool paneRuns(const QString& call, const QString& session, const QString& command) {
        return waitUntil([&] {
            return QString::fromUtf8(tmux(call + " display-message -p -t " +
                                          quoted("=" + session + ":") +
                                          " '#{pane_current_command}'"))
                       .trimmed() == command;
        });
    }

    // What command prints on the server with a tmux of its own ahead on its PATH: body, then
    // the real tmux with the same arguments.
    QString withTmuxShim(const QString& name, const QString& body, const QString& command) const {
        const QString tools = server->directory() + "/" + name;
        QDir().mkpath(tools);
        QFile shim(tools + "/tmux");
        EXPECT_TRUE(shim.open(QIODevice::WriteOnly));
        shim.write(("#!/bin/sh\n" + body + "\nexec " + QStandardPaths::findExecutable("tmux") +
                    " \"$@\"\n")
                       .toUtf8());
        shim.close();
        shim.setPermissions(shim.permissions() | QFile::ExeOwner);
        return runTask(
            connection->runCommand("PATH=" + quoted(tools) + ":$PATH; export PATH; " + command));
    }

    // The tmux commands, each its first word after the options, that command starts on the
    // server, in the order they start.
    QStringList tmuxCommandsOf(const QString& command) const {
        const QString log = server->directory() + "/logging-tmux/log";
        QFile::remove(log);
        withTmuxShim("logging-tmux",
                     "note() { while :; do case $1 in -u) shift ;; -L|-S) shift 2 ;; *) echo "
                     "\"$1\" >> " +
                         quoted(log) + "; return ;; esac; done; }\nnote \"$@\"",
                     command);
        QFile file(log);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    // An empty Codex rollout and Gemini chat, where those agents keep them.
    static std::pair<QString, QString> conversationFiles() {
        const QString rollout = server->directory() +
                                "/.codex/sessions/rollout-2025-03-01T10-00-00-"
                                "01234567-89ab-4def-8123-456789abcdef.jsonl";
        const QString chat =
            server->directory() + "/.gemini/tmp/p/chats/session-2025-03-01T10-00-ab1.json";
        tmux("mkdir -p " + quoted(QFileInfo(rollout).path()) + " " +
             quoted(QFileInfo(chat).path()) + " && : > " + quoted(rollout) + " && : > " +
             quoted(chat));
        return {rollout, chat};
    }

    // The session's attached clients once the first shows, or 0 after five seconds.
    int clientsOnceAttached(const QString& name, const std::optional<QString>& socket) const {
        int clients = 0;
        for (int i = 0; i < 100 && clients == 0; ++i) {
            QCoro::waitFor(QCoro::sleepFor(50ms));
            clients = runTask(service->countAttachedClients(name, socket));
        }
        return clients;
    }

    static constexpr TmuxService::Timing timing{50ms, 10000ms, 20ms, {}};
    std::shared_ptr<SSHConnection> connection;
    std::unique_ptr<TmuxService> service;
};

const PaneTail* find(const QList<PaneTail>& panes, const QString& name) {
    const auto it = std::find_if(panes.begin(), panes.end(),
                                 [&](const PaneTail& pane) { return pane.sessionName == name; });
    return it == panes.end() ? nullptr : &*it;
}

// The sweep and the discovery scripts as they ran before their per-session work went into one
// pass: a tmux call or an awk run for each session. Kept as the reference the one pass matches.
QString perSessionScript(const QString& name) {
    QFile file(QStringLiteral(PELICARTE_AGENT_FIXTURES) + "/../per-session/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString perSessionSweep() {
    return TmuxCommands::base64Transport(perSessionScript("sweep-prologue.sh") +
                                         text(tmuxscripts::sessionHops) +
                                         perSessionScript("sweep.sh"));
}

// Composed as the discovery commands are: the library travels as text in PL_LIB too.
QString perSessionDiscovery(const QString& body) {
    const QString library = text(tmuxscripts::sessionHops) + text(tmuxscripts::exactSession) +
                            perSessionScript("discovery-lib.sh");
    return TmuxCommands::base64Transport("PL_LIB=$(cat <<'PLEOF'\n" + library +
                                         "PLEOF\n)\neval \"$PL_LIB\"\n" + perSessionScript(body));
}

} // namespace

TEST_F(TmuxServiceIntegration, ListsSessionsOnEverySocket) {
    newSession("main");
    newSession("build", "work");
    newSession("9", "work");
    newSession("x|y", "work");

    auto sessions = runTask(service->listSessions());
    std::sort(sessions.begin(), sessions.end(),
              [](const TmuxSession& a, const TmuxSession& b) { return a.name < b.name; });
    ASSERT_EQ(sessions.size(), 4);
    EXPECT_EQ(sessions[0].name, "9");
    EXPECT_EQ(sessions[0].socketName, "work");
    EXPECT_EQ(sessions[1].name, "build");
    EXPECT_EQ(sessions[1].socketName, "work");
    EXPECT_EQ(sessions[3].name, "x|y");
    EXPECT_EQ(sessions[3].socketName, "work");
    EXPECT_EQ(sessions[2].name, "main");
    EXPECT_EQ(sessions[2].tmuxId, "$0");
    EXPECT_EQ(sessions[2].socketName, std::nullopt); // "default" reads back as absent
    EXPECT_EQ(sessions[2].windowCount, 1);
    EXPECT_FALSE(sessions[2].isAttached);
    EXPECT_TRUE(sessions[2].createdAt.has_value());
    EXPECT_TRUE(sessions[2].currentCommand.has_value());

    EXPECT_TRUE(runTask(service->sessionExists("build", std::nullopt))); // found by the scan
    EXPECT_FALSE(runTask(service->sessionExists("bui", std::nullopt)));
}

// A socket whose server is gone (its file left behind) lists nothing; a socket whose server
// answers and hangs up is reported as failed, never as a socket without sessions.
TEST_F(TmuxServiceIntegration, ListingTellsAFailedSocketFromOneWithoutAServer) {
    newSession("main");
    newSession("stale", "gone");
    tmux("kill -9 $(tmux -L gone display-message -p '#{pid}')");
    // Only the listener goes to the background: a background list would keep ssh's output open.
    tmux("cd \"$TMUX_TMPDIR/tmux-$(id -u)\" && { setsid python3 -c 'import socket\n"
         "s = socket.socket(socket.AF_UNIX)\ns.bind(\"broken\")\ns.listen(4)\n"
         "for _ in range(4): s.accept()[0].close()' >/dev/null 2>&1 < /dev/null &\n"
         "echo $! > broken.pid; } && sleep 0.3");

    const TmuxService::SessionListing listing = runTask(service->listSessionsWithFailures());
    ASSERT_EQ(listing.sessions.size(), 1);
    EXPECT_EQ(listing.sessions[0].name, "main");
    EXPECT_EQ(listing.failedSockets, QList<TmuxService::Socket>{QStringLiteral("broken")});
    tmux("cd \"$TMUX_TMPDIR/tmux-$(id -u)\" && kill $(cat broken.pid) && rm -f broken gone "
         "broken.pid");
}

TEST_F(TmuxServiceIntegration, SweepReturnsOnePaneTailPerSession) {
    newSession("agent", {}, "claude");
    newSession("shell");
    newSession("relay", "work", "node");
    newSession("a|b", "work");
    tmux("tmux select-pane -t '=shell:' -T 'Build title' && "
         "tmux send-keys -t '=shell:' 'seq 1 300' Enter");
    // The panes have drawn once their output shows.
    for (int i = 0; i < 100; ++i) {
        if (tmux("tmux capture-pane -p -t '=shell:'").contains("300") &&
            tmux("tmux capture-pane -p -t '=agent:'").contains("agent ready")) {
            break;
        }
        QCoro::waitFor(QCoro::sleepFor(50ms));
    }

    const auto panes = runTask(service->sampleAllPaneTails());
    ASSERT_EQ(panes.size(), 4);
    const PaneTail* piped = find(panes, "a|b"); // a "|" in a name is no field separator
    ASSERT_TRUE(piped);
    EXPECT_EQ(piped->socketName, "work");

    const PaneTail* agent = find(panes, "agent");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->socketName, std::nullopt);
    EXPECT_TRUE(agent->tail.contains("agent ready"));
    EXPECT_EQ(agent->currentCommand, "claude");
    ASSERT_TRUE(agent->processTree);
    EXPECT_TRUE(agent->processTree->contains("/bin/claude 1000"));
    EXPECT_EQ(agent->agentAlive, true);
    EXPECT_EQ(agent->isAlternateScreen, false);

    const PaneTail* shell = find(panes, "shell");
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->paneTitle, "Build title");
    EXPECT_EQ(shell->agentAlive, std::nullopt); // a bare shell is unknown, never dead
    EXPECT_TRUE(shell->tail.contains("\n300\n"));
    EXPECT_TRUE(shell->tail.contains("\n100\n"));
    EXPECT_FALSE(shell->tail.contains("\n50\n")); // older than the last 200 lines
    ASSERT_TRUE(shell->escapedBottom);

    const PaneTail* relay = find(panes, "relay");
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->socketName, "work");
    EXPECT_EQ(relay->agentAlive, true);

    const auto one = runTask(service->samplePaneTail("agent", std::nullopt));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->agentAlive, true);
    EXPECT_EQ(one->currentCommand, "claude");
    EXPECT_TRUE(one->tail.contains("agent ready"));
    const auto onNamedSocket = runTask(service->samplePaneTail("relay", QString("work")));
    ASSERT_TRUE(onNamedSocket);
    EXPECT_EQ(onNamedSocket->socketName, "work");
    EXPECT_EQ(onNamedSocket->agentAlive, true);
}

// Pane text and titles that hold the sweep's own escapes, a field's first character and a
// capture marker's shape stay in their pane, on servers captured side by side, and read as the
// one-session sample (in Base64) reads them.
TEST_F(TmuxServiceIntegration, PaneTextLikeTheSweepsFramingStaysInItsPane) {
    const QStringList lines = {"a\\b \\\\ \\n \\u ~x \\", "~lead", "pl-tmp.AbC123 1.1 t",
                               "default|forged|~dGFpbA==|1|0"};
    QString printed = "printf '%s\\n'";
    for (const QString& line : lines)
        printed += " " + quoted(line);
    const std::pair<QString, QString> sessions[] = {
        {"tmux", "one"}, {"tmux -L work", "two"}, {"tmux -L more", "three"}};
    for (const auto& [call, name] : sessions) {
        tmux(call + " new-session -d -x 80 -y 24 -s " + name + " " +
             quoted(printed + "; exec sleep 1000") + " && " + call + " select-pane -t '=" + name +
             ":' -T 'ti\\tle ~ \\u'");
        // Past the shell into its sleep, so printed: the sweep and the read alone then find the
        // same command.
        ASSERT_TRUE(paneRuns(call, name, "sleep")) << name.toStdString() << " runs no sleep";
        ASSERT_TRUE(tmux(call + " capture-pane -p -t '=" + name + ":'").contains("forged"))
            << name.toStdString() << " shows no text";
    }

    const auto panes = runTask(service->sampleAllPaneTails());
    ASSERT_EQ(panes.size(), 3);
    for (const PaneTail& pane : panes) {
        SCOPED_TRACE(pane.sessionName.toStdString());
        EXPECT_TRUE(pane.tail.startsWith(lines.join(u'\n') + "\n"));
        EXPECT_EQ(pane.paneTitle, "ti\\tle ~ \\u");
        const auto alone = runTask(service->samplePaneTail(pane.sessionName, pane.socketName));
        ASSERT_TRUE(alone);
        EXPECT_EQ(pane, *alone);
    }
}

// Captures come without a marker of their own, each as many lines as its pane's rows and history
// tell: panes with no history, less than the bottom's rows, more than those and more than the
// tail's, and on the alternate screen, in a second chunk of captures behind a hundred other panes,
// read as the one-session sample reads them; again, as changes against the captures the
// connection's shell keeps, once one has grown and another has shrunk.
TEST_F(TmuxServiceIntegration, EachCaptureKeepsItsLinesWhateverItsPanesRowsAndHistory) {
    useInProcessConnection();
    tmux("for i in $(seq 100); do tmux new-session -d -x 40 -y 5 -s \"a-filler-$i\" "
         "\"echo filler $i; exec sleep 1000\"; done");
    const struct {
        QString name;
        int rows;
        QString printed;
    } panes[] = {
        {"z-fresh", 24, "echo fresh"},
        {"z-few", 10, "seq 13"},
        {"z-some", 30, "seq 80"},
        {"z-long", 24, "seq 500"},
        {"z-alternate", 20,
         "seq 300; printf '\\033[?1049h\\033[31mon the alternate screen\\033[0m'"},
    };
    for (const auto& pane : panes)
        tmux("tmux new-session -d -x 80 -y " + QString::number(pane.rows) + " -s " + pane.name +
             " " + quoted(pane.printed + "; exec sleep 1000"));
    for (const auto& pane : panes)
        ASSERT_TRUE(paneRuns("tmux", pane.name, "sleep")) << pane.name.toStdString();
    const auto sweptAsAlone = [&](const QList<PaneTail>& swept) {
        EXPECT_EQ(swept.size(), 105);
        for (const auto& pane : panes) {
            SCOPED_TRACE(pane.name.toStdString());
            const PaneTail* found = find(swept, pane.name);
            ASSERT_TRUE(found);
            const auto alone = runTask(service->samplePaneTail(pane.name, std::nullopt));
            ASSERT_TRUE(alone);
            EXPECT_EQ(*found, *alone);
        }
        const PaneTail* filler = find(swept, "a-filler-100");
        ASSERT_TRUE(filler);
        EXPECT_TRUE(filler->tail.startsWith("filler 100\n"));
    };
    const auto memory = std::make_shared<PaneSweepMemory>();
    sweptAsAlone(runTask(service->sampleAllPaneTails(memory)));
    ASSERT_TRUE(memory->heldCaptures().startsWith("pl-"));

    tmux("tmux resize-window -t '=z-few:' -y 30 && tmux resize-window -t '=z-long:' -y 6");
    ASSERT_TRUE(waitUntil([] {
        return tmux("tmux display-message -p -t '=z-few:' '#{pane_height}'").trimmed() == "30" &&
               tmux("tmux display-message -p -t '=z-long:' '#{pane_height}'").trimmed() == "6";
    }));
    sweptAsAlone(runTask(service->sampleAllPaneTails(memory)));
}

// A tmux before 3.2 runs no source-file of several files: there each chunk of captures goes in a
// client of its own, and every pane of every chunk comes as a newer tmux gives it, where the
// chunks of a socket share one client.
TEST_F(TmuxServiceIntegration, AnOlderTmuxGetsEveryPaneOfEveryChunk) {
    tmux("for i in $(seq 150); do tmux new-session -d -x 40 -y 5 -s \"s-$i\" "
         "\"echo pane $i; exec sleep 1000\"; done");
    ASSERT_TRUE(waitUntil([] {
        return tmux("tmux list-panes -a -F '#{cursor_y}' | grep -cx 0; true").trimmed() == "0";
    }));
    const auto swept = [&](const QString& shim) {
        return TmuxListParser::parsePaneTails(
            withTmuxShim("older-tmux", shim, TmuxCommands::captureAllPaneTails()));
    };
    const QList<PaneTail> older = swept("case \" $* \" in\n"
                                        "*\" source-file \"*) [ $# -gt 4 ] && exit 1;;\n"
                                        "*'#{version}'*) " +
                                        QStandardPaths::findExecutable("tmux") +
                                        " \"$@\" | sed 's/-v [^ ]*$/-v 3.1/'; exit;;\n"
                                        "esac");
    ASSERT_EQ(older.size(), 150);
    for (int i = 1; i <= 150; ++i) {
        const PaneTail* pane = find(older, "s-" + QString::number(i));
        ASSERT_TRUE(pane) << i;
        EXPECT_TRUE(pane->tail.startsWith("pane " + QString::number(i) + "\n")) << i;
    }
    EXPECT_EQ(older, swept({}));
}

void TmuxServiceIntegration::sweepsCaptureOnlyPanesThatMovedOn() {
    newSession("moving");
    // Its colour sets its bottom rows, read with their escapes, apart from its tail.
    const QString stillPane = " 'printf \"\\033[31mheld still\\033[0m\\n\"; exec sleep 1000'";
    const std::pair<QString, QString> still[] = {
        {"tmux -L work", "steady"}, {"tmux -L before", "steady"}, {"tmux", "a-steady"}};
    for (const auto& [call, session] : still)
        tmux(call + " new-session -d -x 80 -y 24 -s " + session + stillPane);
    const auto drawn = [](const QString& call, const QString& session, const QByteArray& text) {
        for (int i = 0; i < 100; ++i) {
            if (tmux(call + " capture-pane -p -t '=" + session + ":'").contains(text))
                return;
            QCoro::waitFor(QCoro::sleepFor(50ms));
        }
    };
    for (const auto& [call, session] : still)
        drawn(call, session, "held still");
    const auto sent = [&](const std::shared_ptr<PaneSweepMemory>& memory) {
        return runTask(connection->runCommand(
            TmuxCommands::captureAllPaneTails({memory->seenStates(), {}, {}})));
    };
    const QByteArray capturedAgain = "\x1f=\x1f=\x1f";
    // tmux keeps the last output in whole seconds: captures are kept once the clock is past it.
    const auto clockPastOutput = [] {
        for (int i = 0; i < 100; ++i) {
            const QList<QByteArray> times =
                tmux("date +%s; for s in default work before; do tmux -L $s list-windows -a -F "
                     "'#{window_activity}'; done | sort -n | tail -n 1")
                    .split('\n');
            if (times.size() >= 2 && times[0].toLongLong() > times[1].toLongLong())
                return;
            QCoro::waitFor(QCoro::sleepFor(100ms));
        }
    };
    tmux("tmux send-keys -t '=moving:' 'echo first-$((6*7))' Enter");
    drawn("tmux", "moving", "first-42");
    clockPastOutput();

    const auto memory = std::make_shared<PaneSweepMemory>();
    const auto first = runTask(service->sampleAllPaneTails(memory));
    tmux("tmux send-keys -t '=moving:' 'echo second-$((6*7))' Enter");
    drawn("tmux", "moving", "second-42");
    const QString moved = sent(memory);
    EXPECT_TRUE(moved.contains("\x1f"
                               "steady\x1f"));
    EXPECT_EQ(moved.count(capturedAgain), 3) << "only the pane that moved on is captured";
    // The still panes of the socket after it cost its server no command either.
    EXPECT_EQ(tmuxCommandsOf(TmuxCommands::captureAllPaneTails({memory->seenStates(), {}, {}}))
                  .count("source-file"),
              1);
    const auto second = runTask(service->sampleAllPaneTails(memory));
    EXPECT_EQ(second, runTask(service->sampleAllPaneTails()));

    ASSERT_EQ(first.size(), 4);
    ASSERT_EQ(second.size(), 4);
    const PaneTail* after = find(second, "moving");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->tail.contains("first-42"));
    EXPECT_TRUE(after->tail.contains("second-42"));
    ASSERT_TRUE(find(first, "steady") && find(second, "steady"));
    EXPECT_EQ(*find(second, "steady"), *find(first, "steady"));
    EXPECT_TRUE(find(second, "steady")->tail.contains("held still"));
    EXPECT_EQ(find(second, "steady")->socketName, "before");

    clockPastOutput();
    runTask(service->sampleAllPaneTails(memory));
    EXPECT_EQ(sent(memory).count(capturedAgain), 4);
    // Nothing to capture, so no client but those of the listing.
    const QStringList calls =
        tmuxCommandsOf(TmuxCommands::captureAllPaneTails({memory->seenStates(), {}, {}}));
    EXPECT_TRUE(calls.contains("list-panes"));
    EXPECT_FALSE(calls.contains("source-file"));
    EXPECT_EQ(runTask(service->sampleAllPaneTails(memory)), runTask(service->sampleAllPaneTails()));
}

// With the memory of its last sweep, a sweep captures only the panes that moved on since, and
// reads every pane as a sweep without memory does: panes that held still on a socket before,
// within and after the one with a pane to capture, and a sweep where every pane held still. In
// the long-lived shell of an in-process connection the sweeps run one after another in the one
// scratch folder the shell keeps.
TEST_F(TmuxServiceIntegration, ASweepWithMemoryCapturesOnlyPanesThatMovedOn) {
    sweepsCaptureOnlyPanesThatMovedOn();
}

TEST_F(TmuxServiceIntegration, SweepsInTheConnectionsShellCaptureOnlyPanesThatMovedOn) {
    useInProcessConnection();
    sweepsCaptureOnlyPanesThatMovedOn();
}

// In the connection's shell a moved pane's captures come as their change against the ones the
// memory holds, only the changed line on the wire, and read as the pane shows: a line that
// awk would take for the same number as the one before ("1.0" over "1") is a change too. A sweep
// whose answer the memory never took leaves its names stale there, and the next comes whole.
TEST_F(TmuxServiceIntegration, InTheConnectionsShellAMovedPaneComesAsItsChange) {
    useInProcessConnection();
    tmux("tmux new-session -d -x 80 -y 24 -s moving " +
         quoted("stty -echo; printf '1\\n2\\n'; "
                "while read -r x; do printf '\\033[H%s\\033[K' \"$x\"; done"));
    const auto shows = [](const QString& top) {
        return waitUntil([&] {
            return tmux("tmux capture-pane -p -t '=moving:'").startsWith(top.toUtf8() + "\n2\n");
        });
    };
    const auto overwrite = [&](const QString& top) {
        tmux("tmux send-keys -t '=moving:' " + quoted(top) + " Enter");
        return shows(top);
    };
    const auto screen = [] {
        return QString::fromUtf8(tmux("tmux capture-pane -p -t '=moving:' -S -200"));
    };
    ASSERT_TRUE(shows("1"));
    const auto memory = std::make_shared<PaneSweepMemory>();
    runTask(service->sampleAllPaneTails(memory));
    const QString held = memory->heldCaptures();
    ASSERT_TRUE(held.startsWith("pl-")) << held.toStdString();

    ASSERT_TRUE(overwrite("1.0"));
    const QString sent = runTask(connection->runCommand(TmuxCommands::captureAllPaneTails(
        {memory->seenStates(), memory->walkedProcesses(), held})));
    const QStringList fields = sent.section('\n', 0, 0).split(QChar(0x1f));
    ASSERT_GE(fields.size(), 12) << sent.toStdString();
    EXPECT_TRUE(fields[3].startsWith("^0 0 ")) << fields[3].toStdString();
    EXPECT_TRUE(fields[3].endsWith(" " + held.section(' ', 0, 0) + ":" + held.section('=', 1, 1) +
                                   "~1.0\\n"))
        << fields[3].toStdString();
    const QList<PaneTail> restored = TmuxListParser::parsePaneTails(memory->restore(sent));
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0].tail, screen());

    ASSERT_TRUE(overwrite("moved-42"));
    runTask(connection->runCommand(TmuxCommands::captureAllPaneTails(
        {memory->seenStates(), memory->walkedProcesses(), memory->heldCaptures()})));
    ASSERT_TRUE(overwrite("moved-43"));
    const QList<PaneTail> after = runTask(service->sampleAllPaneTails(memory));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].tail, screen());

    // Redrawn as it was, a second later (tmux keeps its output's time in seconds), the pane comes
    // as no change against the capture the shell keeps, which stays under its name.
    const QString kept = memory->heldCaptures();
    const auto activity = [] {
        return tmux("tmux display-message -p -t '=moving:' '#{window_activity}'").trimmed();
    };
    const QByteArray before = activity();
    QCoro::waitFor(QCoro::sleepFor(1100ms));
    tmux("tmux send-keys -t '=moving:' 'moved-43' Enter");
    ASSERT_TRUE(waitUntil([&] { return activity() != before; }));
    const QString redrawn = runTask(connection->runCommand(TmuxCommands::captureAllPaneTails(
        {memory->seenStates(), memory->walkedProcesses(), kept})));
    const QStringList again = redrawn.section('\n', 0, 0).split(QChar(0x1f));
    ASSERT_GE(again.size(), 12) << redrawn.toStdString();
    EXPECT_TRUE(again[3].startsWith("^0 ") && again[3].endsWith("~")) << again[3].toStdString();
    EXPECT_EQ(again[11], kept.section(' ', 0, 0) + ":" + kept.section('=', 1, 1));
    const QList<PaneTail> same = TmuxListParser::parsePaneTails(memory->restore(redrawn));
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0].tail, screen());
}

// A sweep reads the process table again only once a pane runs something else than at its last
// reading; until then the process trees and liveness of that reading stand.
TEST_F(TmuxServiceIntegration, ASweepReadsTheProcessTableAgainOnlyWhenAPaneRunsSomethingElse) {
    newSession("agent", {}, "claude");
    newSession("shell");
    const auto runs = [](const QString& session, const QByteArray& command) {
        for (int i = 0; i < 100; ++i) {
            if (tmux("tmux display-message -p -t '=" + session + ":' '#{pane_current_command}'")
                    .trimmed() == command)
                return;
            QCoro::waitFor(QCoro::sleepFor(50ms));
        }
    };
    runs("agent", "claude");
    const auto keptMarks = [&](const std::shared_ptr<PaneSweepMemory>& memory) {
        return runTask(connection->runCommand(
                           TmuxCommands::captureAllPaneTails({{}, memory->walkedProcesses(), {}})))
            .count("\x1f=\x1f=\x1f");
    };

    const auto memory = std::make_shared<PaneSweepMemory>();
    const auto first = runTask(service->sampleAllPaneTails(memory));
    EXPECT_EQ(keptMarks(memory), 2) << "both panes run what they ran: the reading stands";
    EXPECT_EQ(runTask(service->sampleAllPaneTails(memory)), first);

    tmux("tmux send-keys -t '=shell:' " + quoted(server->directory() + "/bin/codex 1000") +
         " Enter");
    runs("shell", "codex");
    EXPECT_EQ(keptMarks(memory), 0) << "a pane runs something else: the table is read again";
    const auto after = runTask(service->sampleAllPaneTails(memory));
    ASSERT_TRUE(find(after, "shell") && find(after, "agent"));
    EXPECT_EQ(find(after, "shell")->agentAlive, true);
    EXPECT_EQ(find(after, "agent")->agentAlive, true);
    EXPECT_EQ(after, runTask(service->sampleAllPaneTails()));
}

TEST_F(TmuxServiceIntegration, HostileNamesSurviveEveryCommandAndRunNothing) {
    const QString marker = server->directory() + "/ran";
    const QString name = "q'uo te $(touch " + marker + ") ; `touch " + marker + "` \"x\"";
    newSession(name, "odd sock");
    // The text goes to cat, which shows it without running anything.
    tmux("tmux -L 'odd sock' respawn-pane -k -t " + quoted("=" + name + ":") + " cat");
    newSession("work-1");

    const std::optional<QString> socket = QString("odd sock");
    EXPECT_TRUE(runTask(service->sessionExists(name, socket)));
    EXPECT_TRUE(runTask(service->sessionExists(name, std::nullopt)));
    runTask(connection->runCommand(
        TmuxCommands::sendTextThenEnter(name, socket, "-echo 'it''s' $(date) ; `x`")));
    // Texts ending in ";" or "\;" arrive byte for byte.
    for (const QString text : {"semi;", "escaped\\;", "two;;"})
        runTask(connection->runCommand(TmuxCommands::sendTextThenEnter(name, socket, text)));
    runTask(connection->runCommand(TmuxCommands::sendKeys(name, socket, {"Enter"})));
    EXPECT_EQ(runTask(service->paneLayoutInfo(name, socket)), (TmuxService::PaneLayoutInfo{1, 1}));
    EXPECT_FALSE(runTask(service->paneIsAlternate(name, socket)));
    EXPECT_EQ(runTask(service->countAttachedClients(name, socket)), 0);
    QString screen;
    for (int i = 0; i < 100 && !screen.contains("-echo 'it''s' $(date) ; `x`"); ++i) {
        QCoro::waitFor(QCoro::sleepFor(50ms));
        screen = runTask(service->captureScrollbackPlain(name, socket, 10));
    }
    EXPECT_TRUE(screen.contains("-echo 'it''s' $(date) ; `x`"));
    QStringList lines;
    for (const QString& line : screen.split(u'\n'))
        lines.append(line.trimmed());
    for (const QString line : {"semi;", "escaped\\;", "two;;"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in " << screen.toStdString();

    const auto sessions = runTask(service->listSessions());
    EXPECT_TRUE(std::any_of(sessions.begin(), sessions.end(), [&](const TmuxSession& s) {
        return s.name == name && s.socketName == socket;
    }));
    const auto panes = runTask(service->sampleAllPaneTails());
    EXPECT_TRUE(find(panes, name));

    // Exact targets: "work" names no session, so nothing reaches "work-1".
    EXPECT_FALSE(runTask(service->sessionExists("work", std::nullopt)));
    EXPECT_ANY_THROW(runTask(service->killSession("work", std::nullopt)));
    EXPECT_TRUE(runTask(service->sessionExists("work-1", std::nullopt)));

    runTask(service->killSession(name, socket));
    EXPECT_FALSE(runTask(service->sessionExists(name, std::nullopt)));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(TmuxServiceIntegration, NamesThatLookLikeIdsReachOnlyTheSessionOfThatName) {
    newSession("a");  // id $0
    newSession("b");  // id $1
    newSession("$1"); // id $2
    const auto names = [&] {
        QStringList listed;
        for (const TmuxSession& session : runTask(service->listSessions()))
            listed.append(session.name);
        listed.sort();
        return listed;
    };

    // Absent names that tmux would read as a session, window or pane id reach nothing.
    for (const QString absent : {"$0", "@0", "%0", "a:0", "a.0"}) {
        EXPECT_FALSE(runTask(service->sessionExists(absent, std::nullopt))) << absent.toStdString();
        EXPECT_ANY_THROW(runTask(service->killSession(absent, std::nullopt)));
    }
    EXPECT_EQ(names(), QStringList({"$1", "a", "b"}));

    EXPECT_TRUE(runTask(service->sessionExists("$1", std::nullopt)));
    runTask(service->killSession("$1", std::nullopt));
    EXPECT_EQ(names(), QStringList({"a", "b"}));
}

TEST_F(TmuxServiceIntegration, EveryOperationReachesOnlyTheNamedHostileSession) {
    const QString marker = server->directory() + "/ran";
    const QString touch = "touch " + marker;
    QStringList names = {
        "it's \"q\"", "$(" + touch + ")", "`" + touch + "`", "a;b", "a|b", "-x", "$1", "@1",
        "%0",         QString(4096, u'n')};
    newSession("decoy");
    newSession("a");
    newSession("x;"); // tmux reads the trailing ";" as a separator: the session is "x"
    for (const QString& name : names)
        newSession(name);
    // tmux keeps a byte that is not UTF-8 as an escape ("\377"): the listing gives the name.
    tmux("tmux new-session -d -x 80 -y 24 -s \"$(printf 'bad\\377name')\"");
    const auto listedNames = [&] {
        QStringList listed;
        for (const TmuxSession& session : runTask(service->listSessions()))
            listed.append(session.name);
        return listed;
    };
    for (const QString& name : listedNames())
        if (name.startsWith("bad"))
            names.append(name);
    ASSERT_EQ(names.size(), 11);
    EXPECT_EQ(names.last(), "bad\\377name");

    const TmuxService terminalService(pelicarte::testing::systemSshConnection(*server), timing);
    QStringList remaining = listedNames();
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(20).toStdString());
        EXPECT_TRUE(runTask(service->sessionExists(name, std::nullopt)));
        EXPECT_EQ(runTask(service->paneLayoutInfo(name, std::nullopt)),
                  (TmuxService::PaneLayoutInfo{1, 1}));
        EXPECT_FALSE(runTask(service->paneIsAlternate(name, std::nullopt)));
        runTask(service->captureScrollbackPlain(name, std::nullopt, 5));
        runTask(service->samplePaneTail(name, std::nullopt));
        EXPECT_TRUE(find(runTask(service->sampleAllPaneTails()), name));

        // An attach takes seconds (a terminal and a login): the names tmux reads as ids,
        // flags or quotes stand for the rest.
        if (QStringList{"$1", "%0", "-x", "it's \"q\""}.contains(name) || name.startsWith("bad")) {
            const auto channel = runTask(terminalService.attach(
                name, std::nullopt, 80, 24, false, TmuxAttachPeerPolicy::preservePeers));
            EXPECT_EQ(clientsOnceAttached(name, std::nullopt), 1);
            EXPECT_EQ(runTask(service->countAttachedClients("decoy", std::nullopt)), 0);
            runTask(channel->close());
        }

        runTask(service->killSession(name, std::nullopt));
        remaining.removeOne(name);
        QStringList listed = listedNames();
        listed.sort();
        remaining.sort();
        EXPECT_EQ(listed, remaining);
    }
    EXPECT_FALSE(runTask(service->sessionExists("x;", std::nullopt)));
    EXPECT_ANY_THROW(runTask(service->killSession("x;", std::nullopt)));
    EXPECT_EQ(remaining, QStringList({"a", "decoy", "x"}));
    EXPECT_EQ(listedNames().size(), 3);
    EXPECT_FALSE(QFile::exists(marker));
    runTask(terminalService.connection()->close());
}

TEST_F(TmuxServiceIntegration, AttachTypesTheAttachLineAndReportsAMissingSession) {
    try {
        runTask(service->attach("missing", std::nullopt, 80, 24, false,
                                TmuxAttachPeerPolicy::preservePeers));
        FAIL() << "attach succeeded";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHError::sessionGone("missing"));
    }

    // The in-process connection has no terminal channel yet: the attach types into "ssh -tt".
    newSession("target", "work");
    const TmuxService terminalService(pelicarte::testing::systemSshConnection(*server), timing);
    const auto channel = runTask(terminalService.attach("target", std::nullopt, 80, 24, false,
                                                        TmuxAttachPeerPolicy::preservePeers));
    EXPECT_EQ(clientsOnceAttached("target", QString("work")), 1);
    // The application's own client is nobody else, in the listing and in the discovery round's;
    // a client in someone's own terminal is.
    const auto roundListing = [&] {
        return runTask(service->discoveryRound(std::make_shared<PaneBindingMemory>(),
                                               std::make_shared<PaneBindingMemory>(),
                                               std::make_shared<PaneBindingMemory>(),
                                               std::make_shared<AgentListMemory>()))
            .listing.value_or(QList<TmuxSession>());
    };
    auto sessions = runTask(service->listSessions());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_FALSE(sessions[0].isAttached);
    sessions = roundListing();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_FALSE(sessions[0].isAttached) << "in the discovery round";
    // Setting the variable does not make a client ours: only this copy's token does.
    tmux("setsid sh -c 'sleep 60 | PELICARTE_CLIENT=1 TERM=xterm script -qfc \"tmux -L work "
         "attach -t target\" /dev/null' </dev/null >/dev/null 2>&1 &");
    int clients = 0;
    for (int i = 0; i < 100 && clients < 2; ++i) {
        QCoro::waitFor(QCoro::sleepFor(50ms));
        clients = runTask(service->countAttachedClients("target", QString("work")));
    }
    ASSERT_EQ(clients, 2);
    sessions = runTask(service->listSessions());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_TRUE(sessions[0].isAttached);
    sessions = roundListing();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_TRUE(sessions[0].isAttached) << "in the discovery round";
    runTask(channel->close());
}

// The attach sets its options on the attached session only: the person's global defaults and
// their other sessions keep what they had.
TEST_F(TmuxServiceIntegration, AttachSetsItsOptionsOnTheAttachedSessionOnly) {
    newSession("target", "work");
    newSession("other", "work");
    tmux("tmux -L work set-option -g mouse on \\; set-option -g history-limit 1234");
    const auto options = [&](const QString& scope) {
        return QString::fromUtf8(
                   tmux(
                       "for o in history-limit mouse set-titles set-titles-string; do tmux -L work "
                       "show-options -v " +
                       scope + " \"$o\"; done"))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList global = options("-g");

    const TmuxService terminalService(pelicarte::testing::systemSshConnection(*server), timing);
    const auto channel = runTask(terminalService.attach("target", QString("work"), 80, 24, false,
                                                        TmuxAttachPeerPolicy::preservePeers));
    ASSERT_EQ(clientsOnceAttached("target", QString("work")), 1);

    EXPECT_EQ(options("-t target"), QStringList({"50000", "off", "on", "#T"}));
    EXPECT_EQ(options("-t other"), QStringList());
    EXPECT_EQ(options("-g"), global);
    EXPECT_EQ(global.mid(0, 2), QStringList({"1234", "on"}));
    runTask(channel->close());
    runTask(terminalService.connection()->close());
}

// Sessions on three sockets with awkward names and every kind of screen the readers look at: the
// one-pass sweep, scrollback titles and agent files report exactly what the per-session runs do.
TEST_F(TmuxServiceIntegration, OnePassReadsReportWhatPerSessionReadsReport) {
    const QString bin = server->directory() + "/bin";
    const auto [rollout, chat] = conversationFiles();
    // Each pane draws its text, then its program sleeps: the screens and process trees hold
    // still while the two forms read them. The agents' stand-ins draw nothing.
    const struct {
        QString socket;
        QString name;
        QString command;
        QString drawn;
    } sessions[] = {
        {{}, "plain", "seq 1 300", "300"},
        {{},
         "q'uo te $(touch x) ;`y`",
         "printf 'x\\nSession renamed to:  Alpha\\n   beta\\n'",
         "beta"},
        {{},
         "w\u00f6rk-1",
         "printf '\\033[31mred\\033[0m \"Refactor\" 10:42 and \"Deploy\" 11:05\\n'",
         "Deploy"},
        {{}, "-dash", "printf '\\033[?1049hfull screen'", "full screen"},
        {{}, "api", "exec 3>>" + quoted(rollout) + "; exec " + bin + "/codex 1000", ""},
        {"work", "a|b", "printf '\\342\\224\\200\\342\\224\\200 Ship it \\342\\224\\200\\n'",
         "Ship it"},
        {"work", "sp ace", "printf '%0500d\\n' 7", "07"},
        // A second agent, holding two conversation files.
        {"work", "chat",
         "exec 3>>" + quoted(chat) + " 4>>" + quoted(rollout) + "; exec " + bin + "/node 1000", ""},
        {"odd sock", "\u65e5\u672c \u8a9e", "exec " + bin + "/node 1000", ""},
        // A program whose name holds blanks, run by a shell that stays.
        {"odd sock", "blank-name", "'" + bin + "/my  agent' 1000", ""},
        {"odd sock", "cleared", "printf '\\033[H\\033[2J'", ""},
        // Scrollback titles: a rename to the host name gives way to the box line, a continuation
        // line that is itself a candidate, and the later of two renames far apart.
        {"work", "host-rename",
         "printf 'Session renamed to: '; hostname -s; printf '\\342\\224\\200 Box title "
         "\\342\\224\\200\\n'",
         "Box title"},
        {"work", "next-hit", "printf 'Session renamed to: Alpha\\n  \"Cont\" 10:42\\n'", "10:42"},
        {"work", "far",
         "printf 'Session renamed to: Early\\n'; seq 1 400; printf 'Session renamed to: Late\\n'",
         "Late"},
    };
    for (const auto& session : sessions) {
        const QString call =
            "tmux " + (session.socket.isEmpty() ? QString() : "-L " + quoted(session.socket) + " ");
        const QString program = session.command.startsWith("exec ")
                                    ? session.command
                                    : session.command + "; exec sleep 1000";
        tmux(call + "new-session -d -x 80 -y 24 -s " + quoted(session.name) + " " +
             quoted(program));
        for (int i = 0; i < 100; ++i) {
            if (tmux(call + "capture-pane -p -t " + quoted("=" + session.name + ":"))
                    .contains(session.drawn.toUtf8()))
                break;
            QCoro::waitFor(QCoro::sleepFor(50ms));
        }
    }
    QCoro::waitFor(QCoro::sleepFor(300ms));

    const QList<PaneTail> panes = runTask(service->sampleAllPaneTails());
    const QList<PaneTail> panesOneByOne =
        TmuxListParser::parsePaneTails(runTask(connection->runCommand(perSessionSweep())));
    ASSERT_EQ(panes.size(), std::size(sessions));
    ASSERT_EQ(panes.size(), panesOneByOne.size());
    for (qsizetype i = 0; i < panes.size(); ++i) {
        SCOPED_TRACE(panes[i].sessionName.toStdString());
        EXPECT_EQ(panes[i], panesOneByOne[i]);
    }
    ASSERT_TRUE(find(panes, "-dash") && find(panes, "plain"));
    EXPECT_EQ(find(panes, "-dash")->isAlternateScreen, true);
    EXPECT_EQ(find(panes, "plain")->isAlternateScreen, false);
    const PaneTail* blankName = find(panes, "blank-name");
    ASSERT_TRUE(blankName && blankName->processTree);
    EXPECT_TRUE(blankName->processTree->contains("/my  agent 1000"));

    const auto titles = runTask(service->discoverSidecarTitles());
    EXPECT_EQ(titles, TmuxListParser::parseSidecarTitles(runTask(
                          connection->runCommand(perSessionDiscovery("sidecar-titles.sh")))));
    // The renamed, the quoted and the boxed scrollback, and the three below them.
    EXPECT_EQ(titles.size(), 6);

    const auto agentFiles = runTask(service->discoverAgentSessionIds());
    EXPECT_EQ(agentFiles, TmuxListParser::parseAgentSessionIds(runTask(connection->runCommand(
                              perSessionDiscovery("agent-session-ids.sh")))));
    ASSERT_EQ(agentFiles.size(), 3);
    EXPECT_EQ(agentFiles[0].sessionName, "api");
}

// A pane that runs what it ran at the last read keeps its conversation files without a look at
// the process table, under the session name it has now; a pane that runs something new is read.
TEST_F(TmuxServiceIntegration, AgentFilesOfUnchangedPanesAreKeptWithoutAProcessRead) {
    const QString bin = server->directory() + "/bin";
    const auto [rollout, chat] = conversationFiles();
    const QString holdingBoth =
        "exec 3>>" + quoted(chat) + " 4>>" + quoted(rollout) + "; exec " + bin + "/node 1000";
    tmux("tmux new-session -d -s api " + quoted(holdingBoth) +
         " && tmux -L work new-session -d -s shell 'exec sleep 1000'");
    // A pane whose program starts between two runs runs something new in the second.
    ASSERT_TRUE(paneRuns("tmux", "api", "node")) << "the agent did not start";
    ASSERT_TRUE(paneRuns("tmux -L work", "shell", "sleep")) << "the other pane did not start";
    // The reader of the walked agents' open files notes every run.
    const QString tools = server->directory() + "/logging-readlink";
    const QString walks = server->directory() + "/walks";
    QDir().mkpath(tools);
    QFile readlink(tools + "/readlink");
    ASSERT_TRUE(readlink.open(QIODevice::WriteOnly));
    readlink.write(("#!/bin/sh\necho run >> " + quoted(walks) + "\nexec " +
                    QStandardPaths::findExecutable("readlink") + " \"$@\"\n")
                       .toUtf8());
    readlink.close();
    readlink.setPermissions(readlink.permissions() | QFile::ExeOwner);
    const auto memory = std::make_shared<PaneBindingMemory>();
    const auto runKept = [&] {
        QFile::remove(walks);
        const QString output = runTask(connection->runCommand(
            "PATH=" + quoted(tools) + ":$PATH; export PATH; " +
            TmuxCommands::discoverAgentSessionIdsKeeping(memory->boundStates())));
        return TmuxListParser::parseAgentSessionIds(memory->restore(output, u'|'));
    };
    const QList<TmuxListParser::AgentSessionId> first = runTask(service->discoverAgentSessionIds());
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(runTask(service->discoverAgentSessionIds(memory)), first);

    EXPECT_EQ(runKept(), first);
    EXPECT_FALSE(QFile::exists(walks));

    tmux("tmux rename-session -t '=api' 'api 2'");
    QList<TmuxListParser::AgentSessionId> renamed = first;
    for (auto& id : renamed)
        id.sessionName = "api 2";
    EXPECT_EQ(runKept(), renamed);
    EXPECT_FALSE(QFile::exists(walks));

    tmux("tmux -L work respawn-pane -k -t '=shell:' " + quoted(holdingBoth));
    ASSERT_TRUE(paneRuns("tmux -L work", "shell", "node")) << "the respawned agent did not start";
    const QList<TmuxListParser::AgentSessionId> respawned = runKept();
    EXPECT_TRUE(QFile::exists(walks));
    ASSERT_EQ(respawned.size(), 4);
    EXPECT_EQ(respawned.mid(0, 2), renamed);
    EXPECT_EQ(respawned[2].socketName, "work");
    EXPECT_EQ(respawned[3].sessionName, "shell");
}

// The discovery round lists the sessions from its pane index as the listing does: one line for
// each session, with the fields of its active pane in its active window, on every socket, whatever
// quotes and shell text its name holds.
TEST_F(TmuxServiceIntegration, TheDiscoveryRoundListsTheSessionsAsTheListingDoes) {
    newSession("sp ace");
    newSession("plain", "so#ck");
    for (const char* name : {"h#sh", "#{session_id}", "it's \"$(x)\" `y`"})
        tmux("tmux -L 'so#ck' new-session -d -s " + quoted(TmuxCommands::formatLiteral(name)));
    // Three windows, the second current, with two panes whose second is active and named.
    tmux("tmux new-window -t '=sp ace:' && tmux new-window -t '=sp ace:' && "
         "tmux select-window -t '=sp ace:1' && tmux split-window -t '=sp ace:1' && "
         "tmux select-pane -t '=sp ace:1.0' -T first && tmux select-pane -t '=sp ace:1.1' -T "
         "second && tmux select-pane -t '=sp ace:0.0' -T other");
    newSession("stale", "gone");
    tmux("kill -9 $(tmux -L gone display-message -p '#{pid}')");

    const auto round = runTask(service->discoveryRound(
        std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(),
        std::make_shared<PaneBindingMemory>(), std::make_shared<AgentListMemory>()));
    ASSERT_TRUE(round.listing);
    EXPECT_EQ(*round.listing, runTask(service->listSessions()));
    QStringList names;
    for (const TmuxSession& session : *round.listing)
        names.append(session.socketName.value_or("default") + "/" + session.name);
    EXPECT_EQ(names, QStringList({"default/sp ace", "so#ck/#{session_id}", "so#ck/h#sh",
                                  "so#ck/it's \"$(x)\" `y`", "so#ck/plain"}));
    const TmuxSession& spaced = round.listing->first();
    EXPECT_EQ(spaced.windowCount, 3);
    EXPECT_EQ(spaced.title, "second");
    tmux("rm -f \"$TMUX_TMPDIR/tmux-$(id -u)/gone\"");
}

// The scrollback titles come from the pane index as they came from a listing of the sessions: of
// each session's active pane in its active window, on a socket with "#" and past a socket whose
// server is gone, which comes first and must not shift the captures of those after it. The
// state the round remembers is that pane's.
TEST_F(TmuxServiceIntegration, TitlesFromThePaneIndexAreThoseOfTheSessionsListing) {
    const auto renamedTo = [](const QString& title) {
        return quoted("printf 'Session renamed to: " + title + "\\n'; exec sleep 1000");
    };
    // The first window has history, which lists its pane for a capture whatever its screen shows.
    tmux("tmux new-session -d -x 80 -y 24 -s 'sp ace' " + renamedTo("Back'; seq 1 60; printf '") +
         " && tmux new-window -t '=sp ace:' " + renamedTo("Front") +
         " && tmux split-window -t '=sp ace:1' " + renamedTo("Side") +
         " && tmux select-pane -t '=sp ace:1.0' && tmux new-window -t '=sp ace:' " +
         renamedTo("Third") + " && tmux select-window -t '=sp ace:1'");
    tmux("tmux -L 'so#ck' new-session -d -s 'h#sh' " + renamedTo("Hash"));
    newSession("stale", "a-gone");
    tmux("kill -9 $(tmux -L a-gone display-message -p '#{pid}')");
    for (const char* target :
         {"tmux capture-pane -p -t '=sp ace:1.1'", "tmux -L 'so#ck' capture-pane -p -t '=h#sh:'"}) {
        for (int i = 0; i < 100 && !tmux(target).contains("Session renamed"); ++i)
            QCoro::waitFor(QCoro::sleepFor(50ms));
    }
    // A pane whose last output came in the second of the listing leaves no state.
    QCoro::waitFor(QCoro::sleepFor(1100ms));

    const auto titles = runTask(service->discoverSidecarTitles());
    EXPECT_EQ(titles, TmuxListParser::parseSidecarTitles(runTask(
                          connection->runCommand(perSessionDiscovery("sidecar-titles.sh")))));
    // The pane index's clients list the sessions too; one client captures each socket with a
    // pane to capture.
    const QStringList calls = tmuxCommandsOf(TmuxCommands::discoverSidecarTitles);
    EXPECT_TRUE(calls.contains("list-panes"));
    EXPECT_FALSE(calls.contains("list-sessions"));
    EXPECT_EQ(calls.count("source-file"), 2);
    QStringList found;
    for (const TmuxListParser::SidecarTitle& title : titles)
        found.append(title.socketName.value_or("default") + "/" + title.sessionName + "=" +
                     title.title);
    EXPECT_EQ(found.join(", ").toStdString(), "default/sp ace=Front, so#ck/h#sh=Hash");

    const auto memory = std::make_shared<PaneBindingMemory>(std::nullopt);
    const auto round = runTask(service->discoveryRound(
        std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(), memory,
        std::make_shared<AgentListMemory>()));
    EXPECT_EQ(round.sidecars, titles);
    const QString state = "#{pid}.#{session_id}.#{pane_id}.#{window_activity}.#{pane_width}."
                          "#{pane_height}.#{history_size}";
    QStringList expected{
        QString::fromUtf8(tmux("tmux display-message -p -t '=sp ace:' " + quoted(state))),
        QString::fromUtf8(tmux("tmux -L 'so#ck' display-message -p -t '=h#sh:' " + quoted(state)))};
    for (QString& line : expected)
        line = line.trimmed().replace('$', '_');
    QStringList states = memory->boundStates().split(' ', Qt::SkipEmptyParts);
    states.sort();
    expected.sort();
    EXPECT_EQ(states.join(' ').toStdString(), expected.join(' ').toStdString());
    tmux("rm -f \"$TMUX_TMPDIR/tmux-$(id -u)/a-gone\"");
}

// The sweep's host name and panes come in one command as each comes alone.
TEST_F(TmuxServiceIntegration, TheHostNameComesWithTheSampleAsItComesAlone) {
    newSession("main");
    newSession("build", "work", "claude");
    const auto memory = std::make_shared<PaneSweepMemory>();
    const auto sample = runTask(service->sampleHostAndPaneTails(memory));
    EXPECT_EQ(sample.hostname, runTask(service->remoteHostname()));
    EXPECT_TRUE(sample.hostname);
    EXPECT_EQ(sample.tails, runTask(service->sampleAllPaneTails()));
    EXPECT_EQ(sample.tails.size(), 2);
}

// The child-count pass's reads in one command answer what each answers on its own, and a part
// that fails stops neither the others nor the whole.
TEST_F(TmuxServiceIntegration, ReadsRunTogetherAnswerAsTheyDoAlone) {
    newSession("main");
    newSession("build", "work", "claude");
    const auto extras = runTask(service->samplePaneExtras(std::make_shared<PaneBindingMemory>()));
    EXPECT_EQ(extras.agentList, runTask(service->fetchAgentListJSON()));
    EXPECT_EQ(extras.bindings,
              runTask(service->samplePaneAgentBindings(std::make_shared<PaneBindingMemory>())));
    EXPECT_EQ(extras.workingDirs, runTask(service->samplePaneWorkingDirs()));
    EXPECT_EQ(extras.workingDirs->count('\n'), 2);

    const QString together =
        TmuxCommands::together({"printf a", "exit 3", "echo b; false", "echo c"});
    const QList<std::optional<QString>> expected{QString("a"), std::nullopt, std::nullopt,
                                                 QString("c\n")};
    EXPECT_EQ(TmuxListParser::parseTogether(runTask(connection->runCommand(together)), 4),
              expected);
}

// The agent tool gives its agents AGENT_ID in their environment. A pane is bound to the first id
// of its own process, else of each child in pid order and, for a child without one, of that
// child's children; never deeper. The expected ids are what the per-process walk found on these
// trees, except "a|b", whose "|" that walk's lines split.
TEST_F(TmuxServiceIntegration, BindsEachPaneToTheFirstAgentIdOfItsProcessTree) {
    const QString bin = server->directory() + "/bin";
    QFile withId(bin + "/with-id");
    ASSERT_TRUE(withId.open(QIODevice::WriteOnly));
    withId.write("#!/bin/sh\nid=$1; shift; AGENT_ID=$id exec \"$@\"\n");
    withId.close();
    withId.setPermissions(withId.permissions() | QFile::ExeOwner);
    // The ids stand in environments only, never as words of a command line.
    const QString agent = bin + "/claude 1000";
    const auto with = [&](const QString& id, const QString& program) {
        return bin + "/with-id " + quoted(id) + " " + program;
    };
    const struct {
        QString socket;
        QString name;
        QString command;
    } panes[] = {
        {{}, "direct", "exec " + with("id-direct", agent)},
        {{},
         "empty-id",
         "exec " + with("", "sh -c " + quoted(with("id-after-empty", agent) + "; true"))},
        {{}, "grandchild", "sh -c " + quoted(with("id-grand", agent) + "; true") + "; true"},
        {{},
         "too-deep",
         "sh -c " + quoted("sh -c " + quoted(with("id-deep", agent) + "; true") + "; true") +
             "; true"},
        {{}, "siblings", with("id-first", agent) + " & " + with("id-second", agent) + "; true"},
        // Children of the pane come in pid order, each followed by its own children.
        {{},
         "child-first",
         "(" + with("id-under-child", agent) + "; true) & " + with("id-later-child", agent) +
             "; true"},
        // Short-lived processes come and go under the pane while the walk reads them.
        {{},
         "churn",
         "while kill -0 $$ 2>/dev/null; do sleep 0.01; done & " + with("id-churn", agent) +
             "; true"},
        {{}, "split", "exec " + with("id-left", agent)},
        {"work", "login", "bash -lc " + quoted(with("id-login", agent) + "; true") + "; true"},
        {"work", "own", agent + "; true"},
        {"work", "plain", {}},
        {"work", "a|b", "exec " + with("id-pipe", agent)},
        {"work", "w\u00f6rk \u00fc", "exec " + with("id-utf", agent)},
    };
    for (const auto& pane : panes) {
        const QString call =
            "tmux " + (pane.socket.isEmpty() ? QString() : "-L " + quoted(pane.socket) + " ");
        tmux(call + "new-session -d -x 80 -y 24 -s " + quoted(pane.name) +
             (pane.command.isEmpty() ? QString() : " " + quoted(pane.command)));
    }
    tmux("tmux split-window -t '=split:' " + quoted("exec " + with("id-right", agent)));
    // Every agent of the table has started: two under "siblings", "child-first" and "split".
    for (int i = 0; i < 400; ++i) {
        if (tmux("ps -eo args= | grep -cx " + quoted(agent) + " || true").trimmed() == "15")
            break;
        QCoro::waitFor(QCoro::sleepFor(50ms));
    }

    const QList<PaneAgentBinding> expected{
        {std::nullopt, "child-first", "id-under-child"},
        {std::nullopt, "churn", "id-churn"},
        {std::nullopt, "direct", "id-direct"},
        {std::nullopt, "empty-id", "id-after-empty"},
        {std::nullopt, "grandchild", "id-grand"},
        {std::nullopt, "siblings", "id-first"},
        {std::nullopt, "split", "id-left"},
        {"work", "a|b", "id-pipe"},
        {"work", "login", "id-login"},
        {"work", "w\u00f6rk \u00fc", "id-utf"},
    };
    const auto memory = std::make_shared<PaneBindingMemory>();
    const QString output = runTask(service->samplePaneAgentBindings(memory));
    EXPECT_EQ(AgentChildCounts::parsePaneBindings(output), expected) << output.toStdString();

    // A second run walks no pane: each one keeps the binding of the first.
    const QString kept =
        runTask(connection->runCommand(TmuxCommands::paneAgentBindings(memory->boundStates())));
    EXPECT_EQ(kept.count(QStringLiteral("\x1f=\x1f")), 14) << kept.toStdString();
    const QString restored = memory->restore(kept);
    EXPECT_EQ(AgentChildCounts::parsePaneBindings(restored), expected) << restored.toStdString();

    // A pane that runs another process is walked again; the others keep theirs.
    tmux("tmux respawn-pane -k -t '=direct:' " + quoted("exec " + with("id-respawned", agent)));
    QList<PaneAgentBinding> respawned = expected;
    respawned[2].agentId = "id-respawned";
    QList<PaneAgentBinding> afterRespawn;
    for (int i = 0; i < 100 && afterRespawn != respawned; ++i) {
        QCoro::waitFor(QCoro::sleepFor(50ms));
        afterRespawn =
            AgentChildCounts::parsePaneBindings(runTask(service->samplePaneAgentBindings(memory)));
    }
    EXPECT_EQ(afterRespawn, respawned);

    // Where grep cannot split at NULs, ps shows the same environments.
    const QString plainGrep = server->directory() + "/plain-grep";
    QDir().mkpath(plainGrep);
    QFile grep(plainGrep + "/grep");
    ASSERT_TRUE(grep.open(QIODevice::WriteOnly));
    grep.write(
        "#!/bin/sh\nfor a; do [ \"$a\" = -z ] && { echo \"grep: invalid option -- 'z'\" >&2; "
        "exit 2; }; done\nexec /bin/grep \"$@\"\n");
    grep.close();
    grep.setPermissions(grep.permissions() | QFile::ExeOwner);
    const QString throughPs =
        runTask(connection->runCommand("PATH=" + quoted(plainGrep) + ":$PATH; export PATH; { " +
                                       TmuxCommands::paneAgentBindings({}) + "\n} 2>&1"));
    EXPECT_EQ(AgentChildCounts::parsePaneBindings(PaneBindingMemory().restore(throughPs)),
              respawned)
        << throughPs.toStdString();
    EXPECT_FALSE(throughPs.contains("invalid option")); // nor do its errors, on either stream
}
