#include "PelicarteCore/presentation/DetachedSessionParentMap.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/InProcessTestConnection.h"
#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

using namespace pelicarte;
using pelicarte::testing::runProgram;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;
using Title = TmuxListParser::SidecarTitle;

namespace pelicarte {

// Readable failure messages.
void PrintTo(const TmuxListParser::SidecarTitle& t, std::ostream* out) {
    *out << "{" << t.socketName.value_or("-").toStdString() << "|" << t.sessionName.toStdString()
         << "|" << t.claudeSessionId.value_or("-").toStdString() << "|"
         << t.ownerUser.value_or("-").toStdString() << "|" << t.title.toStdString() << "}";
}

void PrintTo(const TmuxListParser::AgentSessionId& a, std::ostream* out) {
    *out << "{" << a.sessionName.toStdString() << "|" << a.agent.toStdString() << "|"
         << a.sessionId.toStdString() << "|" << a.filePath.toStdString() << "|"
         << a.resumeProfile.value_or("-").toStdString() << "}";
}

} // namespace pelicarte

namespace {

const QString agentsDirectory = QStringLiteral(PELICARTE_AGENT_FIXTURES);

// A real sshd whose key user has the stand-in agents and tools on PATH (its home's bin folder).
class AgentDiscovery : public pelicarte::testing::SshServerSuite {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        QDir().mkpath(home + "/bin");
        for (const QString& tool : QDir(agentsDirectory).entryList(QDir::Files))
            QFile::copy(agentsDirectory + "/" + tool, home + "/bin/" + tool);
        // Login shells (the launcher checks) reset PATH in /etc/profile.
        write(".profile", "PATH=\"$HOME/bin:$PATH\"\n");
        connection = pelicarte::testing::systemSshConnection(*server);
        service = std::make_unique<TmuxService>(connection);
    }
    void TearDown() override {
        runTask(connection->close());
        server->runAsKeyUser("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && "
                             "tmux -S \"$s\" kill-server; done; true");
    }

    void write(const QString& relative, const QByteArray& bytes) const {
        const QString path = home + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void startSession(const QString& name, const QString& command) const {
        server->runAsKeyUser("tmux new-session -d -s '" + name + "' '" + command + "'");
    }

    // Waits until a folder holds count files: the stand-ins write their sidecars on start.
    static void awaitFiles(const QString& folder, int count) {
        QElapsedTimer timer;
        timer.start();
        while (QDir(folder).entryList(QDir::Files).size() < count && timer.elapsed() < 10000)
            QThread::msleep(50);
        ASSERT_GE(QDir(folder).entryList(QDir::Files).size(), count) << folder.toStdString();
    }

    // Waits until a session's pane shows the text: what its program prints comes to tmux a while
    // after the session starts.
    void awaitShown(const QString& session, const QString& text) const {
        const auto shown = [&] {
            return server->runAsKeyUser("tmux capture-pane -p -S - -t '=" + session + ":'")
                .contains(text.toUtf8());
        };
        QElapsedTimer timer;
        timer.start();
        while (!shown() && timer.elapsed() < 10000)
            QThread::msleep(50);
        ASSERT_TRUE(shown()) << session.toStdString();
    }

    QString home;
    std::shared_ptr<SSHConnection> connection;
    std::unique_ptr<TmuxService> service;
};

const QString idWork = "0f8fad5b-d9cb-469f-a165-70867728950e";
const QString idOnly = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const QString idBoth = "16fd2706-8baf-433b-82eb-8c7fada847da";
const QString idRelay = "886313e1-3b8a-5372-9b90-0c9aee199e5d";
const QString idSwitch = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

std::optional<Title> titleOf(const QList<Title>& titles, const QString& session) {
    for (const Title& title : titles) {
        if (title.sessionName == session)
            return title;
    }
    return std::nullopt;
}

// The relay account, reached through sudo -n -u as the discovery scripts do.
struct RelayAccount {
    QString user = SshServer::passwordUser();
    QString home;
    QString socket = "pl-relay-" + QString::number(getpid());

    // Always through the account's lock: a test beside this one may be creating it, and its
    // home appears only after its name does.
    RelayAccount() {
        SshServer::ensurePasswordAccount();
        home = QString::fromLocal8Bit(getpwnam(user.toLocal8Bit().constData())->pw_dir);
    }
    ~RelayAccount() {
        try {
            run({"tmux", "-L", socket, "kill-server"});
        } catch (const std::exception&) {
        }
        for (const QString& file : createdFiles)
            run({"rm", "-f", file});
        // su -c puts its command in a session of its own, so no hang-up from the pane reaches it.
        if (!startedProgram.isEmpty())
            QProcess::execute("sudo", {"-n", "-u", user, "pkill", "-f", startedProgram});
    }
    QByteArray run(const QStringList& command) const {
        return runProgram("sudo", QStringList{"-n", "-H", "-u", user} + command);
    }
    // Files the test made in the account's home, removed afterwards.
    QStringList createdFiles;
    // A program the test ran as the account, stopped afterwards.
    QString startedProgram;
};

} // namespace

TEST_F(AgentDiscovery, SidecarsNameTheirSessionsAndScrollbackNamesExitedOnes) {
    startSession("work", "$HOME/bin/claude " + idWork + " \"Fix login\"");
    startSession("idonly", "$HOME/bin/claude " + idOnly + " \"\"");
    startSession("both", "printf \"Session renamed to: Other\\n\"; exec $HOME/bin/claude " +
                             idBoth + " \"Sidecar wins\"");
    startSession("old", "printf \"x\\nSession renamed to:  Alpha\\n   beta\\n\"; exec sleep 1000");
    startSession("prompt", "printf \"Session renamed to: Alpha\\n  $ ls\\n\"; exec sleep 1000");
    startSession("scrolled", "printf \"Session renamed to: Deep\\n\"; seq 1 100; exec sleep 1000");
    startSession("boxed", "printf \"\\342\\224\\200\\342\\224\\200 Ship it \\342\\224\\200\\n\"; "
                          "exec sleep 1000");
    startSession("quoted", "printf \"\\\"Refactor\\\" 10:42 and \\\"Deploy\\\" 11:05\\n\"; "
                           "exec sleep 1000");
    awaitFiles(home + "/.claude/sessions", 3);
    const std::pair<QString, QString> lastShown[] = {{"old", "beta"},
                                                     {"prompt", "$ ls"},
                                                     {"scrolled", "100"},
                                                     {"boxed", "Ship it"},
                                                     {"quoted", "Deploy"}};
    for (const auto& [session, text] : lastShown)
        awaitShown(session, text);

    const auto titles = runTask(service->discoverSidecarTitles());
    const std::pair<QString, Title> expected[] = {
        {"work", {std::nullopt, "work", "Fix login", idWork, std::nullopt}},
        {"idonly", {std::nullopt, "idonly", "", idOnly, std::nullopt}},
        {"both", {std::nullopt, "both", "Sidecar wins", idBoth, std::nullopt}},
        {"old", {std::nullopt, "old", "Alpha beta", std::nullopt, std::nullopt}},
        {"prompt", {std::nullopt, "prompt", "Alpha", std::nullopt, std::nullopt}},
        {"scrolled", {std::nullopt, "scrolled", "Deep", std::nullopt, std::nullopt}},
        {"boxed", {std::nullopt, "boxed", "Ship it", std::nullopt, std::nullopt}},
        {"quoted", {std::nullopt, "quoted", "Deploy", std::nullopt, std::nullopt}},
    };
    for (const auto& [session, title] : expected) {
        SCOPED_TRACE(session.toStdString());
        EXPECT_EQ(titleOf(titles, session), title);
    }
}

// One command serves the listing, the titles, the agent files and the child-count pass's reads,
// each answered as alone.
TEST_F(AgentDiscovery, TheDiscoveryRoundAnswersAsItsReadsDoAlone) {
    const QString uuid = "01234567-89ab-4def-8123-456789abcdef";
    const QString rollout =
        home + "/.codex/sessions/2025/03/01/rollout-2025-03-01T10-00-00-" + uuid + ".jsonl";
    write(rollout.mid(home.size() + 1), "{}\n");
    startSession("work", "$HOME/bin/claude " + idWork + " \"Fix login\"");
    startSession("old", "printf \"Session renamed to: Alpha\\n\"; exec sleep 1000");
    startSession("api", "exec $HOME/bin/codex " + rollout);
    awaitFiles(home + "/.claude/sessions", 1);
    // The stand-in fills its sidecar a moment after creating it, and "old" runs its shell until
    // that has printed and started the sleep: a round that read either before would differ from
    // the reads alone after it.
    const auto settled = [&] {
        const QList<TmuxSession> listing = runTask(service->listSessions());
        const bool sleeping = std::any_of(listing.cbegin(), listing.cend(), [](const auto& s) {
            return s.name == "old" && s.currentCommand == "sleep";
        });
        return sleeping && !runTask(service->discoverAgentSessionIds()).isEmpty() &&
               runTask(service->discoverSidecarTitles()).size() == 2;
    };
    QElapsedTimer timer;
    timer.start();
    bool ready = false;
    while (!(ready = settled()) && timer.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_TRUE(ready) << "the agent's files or the sleep of \"old\" did not come";

    const auto round = runTask(service->discoveryRound(
        std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(),
        std::make_shared<PaneBindingMemory>(), std::make_shared<AgentListMemory>()));
    ASSERT_TRUE(round.listing && round.sidecars && round.agentIds);
    const auto extras = runTask(service->samplePaneExtras(std::make_shared<PaneBindingMemory>()));
    EXPECT_EQ(round.extras.agentList, extras.agentList);
    EXPECT_EQ(round.extras.bindings, extras.bindings);
    EXPECT_EQ(round.extras.workingDirs, extras.workingDirs);
    EXPECT_EQ(round.extras.workingDirs->count('\n'), 3);
    EXPECT_EQ(round.listing, runTask(service->listSessions()));
    EXPECT_EQ(round.sidecars, runTask(service->discoverSidecarTitles()));
    EXPECT_EQ(round.agentIds, runTask(service->discoverAgentSessionIds()));
    EXPECT_EQ(round.listing->size(), 3);
    EXPECT_EQ(round.sidecars->size(), 2);
    EXPECT_EQ(round.agentIds->size(), 1);
}

// The round's agent list finds a tool that only the login shell's PATH reaches, then finds it on
// that PATH without a login shell, and logs in again once the tool fails there.
TEST_F(AgentDiscovery, TheAgentListKeepsTheLoginShellsPath) {
    write(".profile", "PATH=\"$HOME/tools:$HOME/bin:$PATH\"\n");
    write("tools/agent", "#!/bin/sh\n[ -e \"$HOME/agent-fails\" ] && exit 1\n"
                         "[ \"$1 $2\" = \"list --json\" ] && printf '[{\"id\":\"c1\"}]'\n");
    QFile::setPermissions(home + "/tools/agent", QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther);
    startSession("work", "exec sleep 1000");
    const auto memory = std::make_shared<AgentListMemory>();
    const auto listed = [&] {
        return runTask(service->discoveryRound(std::make_shared<PaneBindingMemory>(),
                                               std::make_shared<PaneBindingMemory>(),
                                               std::make_shared<PaneBindingMemory>(), memory))
            .extras.agentList.value_or("failed");
    };
    const QString list = "[{\"id\":\"c1\"}]";
    EXPECT_EQ(listed(), list);
    EXPECT_TRUE(memory->command().startsWith("PATH='" + home + "/tools:"))
        << memory->command().toStdString();
    EXPECT_EQ(listed(), list);
    write("agent-fails", "");
    EXPECT_EQ(listed(), "[]");
    EXPECT_EQ(memory->command(), TmuxCommands::agentListLearningPath);
    EXPECT_EQ(listed(), "[]");
}

// A round that sends the states of the scrollbacks it read keeps the title of a pane whose
// history and screen did not change (the memory's answer, even one the pane never showed) and
// reads a pane that printed since, or one that prints all the time.
TEST_F(AgentDiscovery, TheRoundKeepsTheTitlesOfUnchangedScrollbacks) {
    startSession("old", "printf \"Session renamed to: Alpha\\n\"; exec sleep 1000");
    startSession("live", "printf \"Session renamed to: One\\n\"; exec sh");
    startSession("busy",
                 "printf \"Session renamed to: Busy\\n\"; while :; do printf \"\\r.\"; done");
    const auto titlesOf = [&](const std::shared_ptr<PaneBindingMemory>& titles) {
        const auto round = runTask(service->discoveryRound(
            std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(), titles,
            std::make_shared<AgentListMemory>()));
        const QList<Title> found = round.sidecars.value();
        return QStringList{titleOf(found, "old").value_or(Title{}).title,
                           titleOf(found, "live").value_or(Title{}).title,
                           titleOf(found, "busy").value_or(Title{}).title}
            .join('|');
    };
    // A pane whose last output came in the second of the listing is not kept.
    QThread::msleep(1100);
    const auto titles = std::make_shared<PaneBindingMemory>(std::nullopt);
    EXPECT_EQ(titlesOf(titles), "Alpha|One|Busy");
    const QStringList states = titles->boundStates().split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(states.size(), 2);
    const QString oldPane = "." +
                            server
                                ->runAsKeyUser("tmux display-message -p -t '=old:' "
                                               "'#{pane_id}'")
                                .trimmed() +
                            ".";
    QStringList remembered;
    for (const QString& state : states) {
        const bool old = state.contains(oldPane);
        remembered.append(
            QStringList{"default", old ? "old" : "live", old ? "||Kept" : "||Kept too", state}.join(
                QChar(0x1f)));
    }
    titles->restore(remembered.join('\n'));

    server->runAsKeyUser(
        "tmux send-keys -t '=live:' 'printf \"Session renamed to: Two\\n\"' Enter");
    QElapsedTimer timer;
    timer.start();
    while (!server->runAsKeyUser("tmux capture-pane -p -t '=live:'").contains("to: Two\n") &&
           timer.elapsed() < 10000)
        QThread::msleep(50);
    EXPECT_EQ(titlesOf(titles), "Kept|Two|Busy");
}

// When no scrollback changed, the round keeps every title and none is read again.
TEST_F(AgentDiscovery, ARoundOfUnchangedScrollbacksKeepsEveryTitle) {
    startSession("old", "printf \"Session renamed to: Alpha\\n\"; exec sleep 1000");
    startSession("idle", "printf \"Session renamed to: Beta\\n\"; exec sleep 1000");
    QThread::msleep(1100);
    const auto titles = std::make_shared<PaneBindingMemory>(std::nullopt);
    const auto titlesNow = [&] {
        const auto round = runTask(service->discoveryRound(
            std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(), titles,
            std::make_shared<AgentListMemory>()));
        const QList<Title> found = round.sidecars.value();
        return titleOf(found, "old").value_or(Title{}).title + '|' +
               titleOf(found, "idle").value_or(Title{}).title;
    };
    EXPECT_EQ(titlesNow(), "Alpha|Beta");
    const QString oldPane =
        "." + server->runAsKeyUser("tmux display-message -p -t '=old:' '#{pane_id}'").trimmed() +
        ".";
    QStringList remembered;
    for (const QString& state : titles->boundStates().split(' ', Qt::SkipEmptyParts)) {
        const QString session = state.contains(oldPane) ? "old" : "idle";
        remembered.append(
            QStringList{"default", session, "||Kept " + session, state}.join(QChar(0x1f)));
    }
    ASSERT_EQ(remembered.size(), 2);
    titles->restore(remembered.join('\n'));
    EXPECT_EQ(titlesNow(), "Kept old|Kept idle");
}

// The walk from a Claude process to its pane checks the process and at most 9 ancestors.
TEST_F(AgentDiscovery, SidecarsMatchAPaneAtMostNineParentsUp) {
    // Each level waits for the next, so the pane's process is $1 parents above the agent.
    write("bin/nest", "#!/bin/sh\nn=$1; shift\n[ \"$n\" -gt 0 ] || exec \"$@\"\n"
                      "\"$0\" $((n - 1)) \"$@\"\nexit $?\n");
    QFile::setPermissions(home + "/bin/nest", QFile::ReadOwner | QFile::ExeOwner);
    startSession("nine", "exec $HOME/bin/nest 9 $HOME/bin/claude " + idWork + " Nine");
    startSession("ten", "exec $HOME/bin/nest 10 $HOME/bin/claude " + idOnly + " Ten");
    awaitFiles(home + "/.claude/sessions", 2);

    const auto titles = runTask(service->discoverSidecarTitles());
    EXPECT_EQ(titleOf(titles, "nine"), (Title{std::nullopt, "nine", "Nine", idWork, std::nullopt}));
    EXPECT_EQ(titleOf(titles, "ten"), std::nullopt);
}

TEST_F(AgentDiscovery, CodexIsFoundByItsOpenRolloutAndKctmuxLinesWin) {
    const QString uuid = "01234567-89ab-4def-8123-456789abcdef";
    const QString rollout =
        home + "/.codex/sessions/2025/03/01/rollout-2025-03-01T10-00-00-" + uuid + ".jsonl";
    write(rollout.mid(home.size() + 1), "{}\n");
    startSession("api", "exec $HOME/bin/codex " + rollout);
    startSession("shell", "exec sleep 1000");

    QList<TmuxListParser::AgentSessionId> ids;
    QElapsedTimer timer;
    timer.start();
    while (ids.isEmpty() && timer.elapsed() < 10000)
        ids = runTask(service->discoverAgentSessionIds());
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0], (TmuxListParser::AgentSessionId{"codex", std::nullopt, "api", uuid, rollout,
                                                      std::nullopt, std::nullopt}));

    write("kctmux-identities", "default|api|codex|kc-id|/srv/kc.jsonl||fast\n");
    ids = runTask(service->discoverAgentSessionIds());
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0],
              (TmuxListParser::AgentSessionId{"codex", std::nullopt, "api", "kc-id",
                                              "/srv/kc.jsonl", std::nullopt, QString("fast")}));
}

// In the long-lived shell of an in-process connection, a round takes the process table that the
// sweep or round before it read in the shell's folder for the same panes, and otherwise reads it
// once and keeps it there: with an agent's process taken out of the kept table, the round no
// longer finds that agent; a pane that runs something new has the table read again.
TEST_F(AgentDiscovery, ARoundTakesTheProcessTableReadBeforeItForTheSamePanes) {
    const auto rolloutOf = [&](const QString& uuid) {
        const QString path =
            home + "/.codex/sessions/2025/03/01/rollout-2025-03-01T10-00-00-" + uuid + ".jsonl";
        write(path.mid(home.size() + 1), "{}\n");
        return path;
    };
    startSession("work", "$HOME/bin/claude " + idWork + " \"Fix login\"");
    startSession("api",
                 "exec $HOME/bin/codex " + rolloutOf("01234567-89ab-4def-8123-456789abcdef"));
    awaitFiles(home + "/.claude/sessions", 1);
    runTask(connection->close());
    connection = pelicarte::testing::inProcessSshConnection(*server);
    service = std::make_unique<TmuxService>(connection);
    const auto onShell = [&](const QString& command) {
        return runTask(connection->runCommand(command));
    };
    const auto leaveOut = [&](const QString& session) {
        const QByteArray pid =
            server->runAsKeyUser("tmux display-message -p -t '=" + session + ":' '#{pane_pid}'")
                .trimmed();
        onShell("sed -i '/^" + pid + " /d' \"$PL_TD/tree\"");
    };
    // The sessions whose Codex files the round finds, once the Claude sidecar's title is found too.
    const auto codexSessions = [&] {
        const auto round = runTask(service->discoveryRound(
            std::make_shared<PaneBindingMemory>(), std::make_shared<PaneBindingMemory>(),
            std::make_shared<PaneBindingMemory>(), std::make_shared<AgentListMemory>()));
        QStringList found;
        for (const auto& id : round.agentIds.value_or(QList<TmuxListParser::AgentSessionId>{}))
            found << id.sessionName;
        found.sort();
        const auto title = titleOf(round.sidecars.value_or(QList<Title>{}), "work");
        return title && title->title == "Fix login" ? found : QStringList{"no title"};
    };
    const auto eventually = [&](const QStringList& expected) {
        QElapsedTimer timer;
        timer.start();
        QStringList found;
        while ((found = codexSessions()) != expected && timer.elapsed() < 10000)
            QThread::msleep(50);
        return found;
    };

    EXPECT_TRUE(onShell("cat \"$PL_TD/table\" 2>/dev/null; true").isEmpty());
    EXPECT_EQ(eventually({"api"}), QStringList{"api"});
    EXPECT_FALSE(onShell("cat \"$PL_TD/table\"").isEmpty()) << "the round keeps what it read";
    leaveOut("api");
    EXPECT_EQ(codexSessions(), QStringList{}) << "the next round takes the kept table";

    runTask(service->sampleAllPaneTails(std::make_shared<PaneSweepMemory>()));
    EXPECT_EQ(codexSessions(), QStringList{"api"}) << "the sweep read the table again";
    leaveOut("api");
    EXPECT_EQ(codexSessions(), QStringList{}) << "the round takes the sweep's table";

    startSession("late",
                 "exec $HOME/bin/codex " + rolloutOf("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    EXPECT_EQ(eventually({"api", "late"}), (QStringList{"api", "late"}))
        << "a pane runs something new: the table is read again";
}

// A relay over ssh to another local user's tmux, and a switch to that user inside a pane: both
// read the user's sidecars through sudo -n -u.
TEST_F(AgentDiscovery, RelaysAndUserSwitchesReadTheOtherUsersSidecars) {
    RelayAccount relay;
    QTemporaryDir tools;
    QFile::setPermissions(tools.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
    const QString claude = tools.path() + "/claude";
    ASSERT_TRUE(QFile::copy(agentsDirectory + "/claude", claude));
    relay.startedProgram = claude;
    const QString sessions = relay.home + "/.claude/sessions";
    const int before = QDir(sessions).entryList(QDir::Files).size();

    relay.run({"tmux", "-L", relay.socket, "new-session", "-d", "-s", "a.b",
               claude + " " + idRelay + " 'Relay title'"});
    // An ssh client's command line, as a relay pane shows it.
    write("bin/relay",
          "#!/bin/bash\nexec -a \"ssh $1@localhost -t tmux -L $2 new -As a.b\" sleep 1000\n");
    QFile::setPermissions(home + "/bin/relay", QFile::ReadOwner | QFile::ExeOwner);
    startSession("relay", "exec $HOME/bin/relay " + relay.user + " " + relay.socket);
    startSession("switch",
                 "su - " + relay.user + " -c \"" + claude + " " + idSwitch + " Switched\"");
    awaitFiles(sessions, before + 2);
    const QString files = QString::fromUtf8(runProgram(
        "sh", {"-c", "grep -l -e " + idRelay + " -e " + idSwitch + " " + sessions + "/*.json"}));
    relay.createdFiles = files.split('\n', Qt::SkipEmptyParts);

    const auto titles = runTask(service->discoverSidecarTitles());
    EXPECT_EQ(titleOf(titles, "relay"),
              (Title{std::nullopt, "relay", "Relay title", idRelay, relay.user}));
    EXPECT_EQ(titleOf(titles, "switch"),
              (Title{std::nullopt, "switch", "Switched", idSwitch, relay.user}));

    const auto pairs = runTask(service->listCrossAccountPairings());
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_FALSE(pairs[0].outerSocket);
    EXPECT_EQ(pairs[0].outerSession, "relay");
    EXPECT_EQ(pairs[0].innerSession, "a_b");
}

TEST_F(AgentDiscovery, LastHumanTurnsOfTheUserAndOfAnOwner) {
    RelayAccount relay;
    const QByteArray prompt =
        R"({"type":"user","message":{"content":"go"},"timestamp":"2025-03-01T10:00:00Z"})"
        "\n";
    write(".claude/projects/-srv-app/" + idWork + ".jsonl", prompt);
    const QString owned = relay.home + "/.claude/projects/-srv-app/" + idRelay + ".jsonl";
    relay.run({"mkdir", "-p", QFileInfo(owned).path()});
    runProgram("sudo", {"-n", "-u", relay.user, "tee", owned}, prompt);
    relay.createdFiles = {owned};

    const auto turns = runTask(service->lastHumanTurns(
        {{idWork, std::nullopt}, {idRelay, " " + relay.user + " "}, {idOnly, std::nullopt}}));
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].sessionId, idWork);
    EXPECT_EQ(turns[1].sessionId, idRelay);
    EXPECT_EQ(turns[1].at.toSecsSinceEpoch(), 1740823200);
}

TEST_F(AgentDiscovery, StandInLaunchersAnswerTheRecoveryListings) {
    const auto claude = runTask(service->listRecoverableClaudeSessions());
    ASSERT_EQ(claude.size(), 1);
    EXPECT_EQ(claude[0].sessionId, idWork);
    EXPECT_EQ(claude[0].title, "Fix the login flow");
    const auto codex = runTask(service->listResumableAgentSessions(AgentKind::codex));
    ASSERT_EQ(codex.size(), 1);
    EXPECT_EQ(codex[0].sessionId, idOnly);
    EXPECT_EQ(runTask(service->fetchAgentListJSON()), "[]");
}

TEST_F(AgentDiscovery, ParentLinksFromAgentFilesAndSessionIds) {
    write(".claude/agent-session-ids/a1", "sess-1");
    write(".norvanta-agents/agents/a1/meta.json",
          R"({"id":"a1","parent_id":"a0","provider_session":"sess-1",)"
          R"("metadata":{"parent_agent_id":"a0","parent_session_uuid":"sess-0"}})");
    EXPECT_EQ(runTask(service->fetchAgentParentLinks()),
              "S a1 sess-1\nA a1 a0\nC sess-1 a1\nR a1 a0\nP sess-1 sess-0\n");
}

// Agents started by agents, as their files lie on a server: the map is read from what the server
// really prints. The root's conversation holds a child, whose agent started a grandchild that
// names its parent agent in its metadata only; a side conversation names its parent directly.
TEST_F(AgentDiscovery, ParentLinksAsTheServerPrintsThemMapConversations) {
    const QString root = "3f2b8c1e-9d4a-4e6f-8b21-5c7d9e0f1a2b";
    const QString child = "a84c2d19-6e3b-4f5a-9c80-1d2e3f4a5b6c";
    const QString grandchild = "c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f";
    const QString side = "e9f8d7c6-b5a4-4392-8170-6f5e4d3c2b1a";
    write(".claude/agent-session-ids/" + root, "ag-root\n");
    write(".claude/agent-session-ids/" + child, "ag-child\n");
    const auto meta = [&](const QString& agent, const QString& body) {
        write(".norvanta-agents/agents/" + agent + "/meta.json", body.toUtf8());
    };
    meta("ag-root", R"({"id": "ag-root", "parent_id": null, "provider_session": ")" + root +
                        R"(", "metadata": {}})");
    // The child's conversation is known from its per-conversation file alone.
    meta("ag-child", R"({"id": "ag-child", "parent_id": "ag-root", "provider_session": null})");
    meta("ag-grand", R"({"id": "ag-grand", "parent_id": null, "provider_session": ")" + grandchild +
                         R"(", "metadata": {"parent_agent_id": "ag-child"}})");
    meta("ag-side", R"({"id": "ag-side", "provider_session": ")" + side +
                        R"(", "metadata": {"parent_session_uuid": ")" + root + R"("}})");
    meta("ag-broken", "{not json");

    const QString printed = runTask(service->fetchAgentParentLinks());
    EXPECT_EQ(DetachedSessionParentMap::parse(printed),
              (QHash<QString, QString>{{child, root}, {grandchild, child}, {side, root}}))
        << printed.toStdString();
}
