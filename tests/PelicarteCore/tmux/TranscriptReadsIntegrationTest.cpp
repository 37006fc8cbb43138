/*
 * Runs the transcript readers, the session duplication script and the instruction install against
 * a real sshd and tmux, then checks both the replies and what is left on disk. A test first writes
 * files into the key user's home or starts tmux sessions there, then goes through service or
 * connection, with runTask waiting for the result. The duplication tests share one path:
 * buildScript gives an optional script, runCommand sends it, and parseResult turns the output into
 * a Success or a Failure. tmux sessions outlive the command that started them, so the fixture
 * kills the tmux servers after each test.
 */
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentInstructionDraft.h"
#include "PelicarteCore/tmux/DuplicateSession.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/TranscriptHomeSuite.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;
using pelicarte::testing::waitUntil;

namespace {

// A real sshd; the key user's home holds agent transcripts in their real shapes.
class TranscriptReads : public pelicarte::testing::TranscriptHomeSuite {
protected:
    void TearDown() override {
        TranscriptHomeSuite::TearDown();
        // Each socket in the folder belongs to a tmux server of its own, so each is killed by its
        // path. With no socket the pattern stays as written, the -e test drops it, and the closing
        // true keeps the exit status at zero.
        server->runAsKeyUser("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && "
                             "tmux -S \"$s\" kill-server; done; true");
    }

    // The permission bits as bare octal digits, such as "600"; trimming takes off the newline stat
    // prints.
    static QString modeOf(const QString& path) {
        return QString::fromUtf8(pelicarte::testing::runProgram("stat", {"-c", "%a", path}))
            .trimmed();
    }
};

// Serves both as the transcript's file name and as the argument that has to find that file, so the
// two can't drift apart.
const QString claudeId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// One transcript line: a text block followed by a tool call. The text is pasted in without JSON
// escaping, so it must hold no quote, backslash or newline.
QByteArray assistant(const QByteArray& text) {
    return R"({"type":"assistant","message":{"content":[{"type":"text","text":")" + text +
           R"("},{"type":"tool_use","name":"Bash","input":{"command":"ls"}}]},"timestamp":"t"})"
           "\n";
}

// One transcript line with a tool output of the given length. It has no timestamp, which is why
// the shortened form of this record shows "timestamp":null.
QByteArray toolResult(int size) {
    return R"({"type":"user","message":{"content":[{"type":"tool_result","content":")" +
           QByteArray(size, 'r') +
           R"("}]}})"
           "\n";
}

} // namespace

TEST_F(TranscriptReads, ClaudeFetchFramesTheTailAndSkipsAnUnchangedFile) {
    const QByteArray body = assistant("hello") + toolResult(5000);
    const QString path = write(".claude/projects/-home-dev-app/" + claudeId + ".jsonl", body);
    const QString stat = statOf(path);

    // The budget of 1,048,576 bytes is far above the file's 5,000 or so, so the body has to come
    // back byte for byte behind the stat line.
    const QString plain = runTask(
        service->readClaudeTranscript(claudeId, std::nullopt, 1 << 20, false, std::nullopt));
    EXPECT_EQ(plain, "@@PELICARTE-READING-STAT:" + stat + "@@\n" + QString::fromUtf8(body));

    // The known stat goes in with an x before it and a space and a quote after it, and still has
    // to count as a match. The reply is then the two marker lines without any transcript text.
    const QString unchanged = runTask(
        service->readClaudeTranscript(claudeId, std::nullopt, 1 << 20, true, "x" + stat + " '"));
    EXPECT_EQ(unchanged,
              "@@PELICARTE-READING-STAT:" + stat + "@@\n@@PELICARTE-READING-UNCHANGED@@\n");

    // Larger than the budget, but the kept records fit: no marker, a tool call kept as its line
    // shows it, a tool output cut to its first 4000 characters.
    const QString fits =
        runTask(service->readClaudeTranscript(claudeId, std::nullopt, 5000, true, std::nullopt));
    // section drops the stat line. The file is about 5,230 bytes, over the budget of 5,000; with
    // the 5,000 r's cut to 4,000 the two records come to about 4,240 and fit.
    EXPECT_EQ(
        fits.section('\n', 1),
        R"({"type":"assistant","message":{"content":[{"type":"text","text":"hello"},{"type":"tool_use","name":"Bash","input":{"command":"ls"}}]},"timestamp":"t"})"
        "\n"
        R"({"type":"user","message":{"content":[{"type":"tool_result","content":")" +
            QString(4000, u'r') +
            R"("}]},"timestamp":null})"
            "\n");

    // The tail window starts inside a record: the marker comes first.
    write(".claude/projects/-home-dev-app/" + claudeId + ".jsonl",
          assistant(QByteArray(10000, 'a')) + body);
    // The last 1,000 bytes lie wholly inside the final record with its 5,000 r's, so the window
    // can't start at a record's beginning. The marker is expected on the line right after the
    // stat.
    const QString cut =
        runTask(service->readClaudeTranscript(claudeId, std::nullopt, 1000, true, std::nullopt));
    EXPECT_EQ(cut.section('\n', 1, 1), TmuxCommands::readingTranscriptTruncationMarker);
    EXPECT_TRUE(TmuxCommands::outputContainsTruncationMarker(cut));
}

TEST_F(TranscriptReads, CodexPicksTheNewestRolloutOfTheFolder) {
    // The working folder appears in two shapes: nested in the payload of a session_meta record,
    // and at the top level of a compact one. The reader has to find it in both.
    const QByteArray meta = R"({"type":"session_meta","payload":{"cwd":"/work/other"}})"
                            "\n";
    const QByteArray compact = R"({"cwd":"/work/app"})"
                               "\n";
    // The number is the file's modification time, which also opens the stat in the reply. The word
    // after the first line has no newline and tells which rollout was read.
    write(".codex/sessions/2026/12/16/rollout-2026-12-16T01-00-00-aaaa.jsonl", compact + "old",
          1800000000);
    write(".codex/sessions/2026/12/17/rollout-2026-12-17T01-00-00-bbbb.jsonl", compact + "new",
          1800000100);
    write(".codex/sessions/2026/12/17/rollout-2026-12-17T02-00-00-cccc.jsonl", meta + "other",
          1800000200);

    // Two rollouts belong to /work/app, so the count is 2 and the one at 1800000100 wins. The
    // rollout at 1800000200 is newer but names /work/other, so recency alone must not pick it.
    const QString two = runTask(
        service->readCodexTranscript("/work/app", std::nullopt, std::nullopt, 4096, std::nullopt));
    EXPECT_TRUE(two.startsWith("@@PELICARTE-READING-RESOLVE:cwd@@\n"
                               "@@PELICARTE-READING-CANDIDATES:2@@\n"
                               "@@PELICARTE-READING-STAT:1800000100:"))
        << two.toStdString();
    EXPECT_TRUE(two.endsWith("new"));

    // No rollout names this folder: the count is 0 and the reader falls back to the newest rollout
    // of all, saying so with newest in place of cwd.
    const QString none = runTask(
        service->readCodexTranscript("/elsewhere", std::nullopt, std::nullopt, 4096, std::nullopt));
    EXPECT_TRUE(none.startsWith("@@PELICARTE-READING-RESOLVE:newest@@\n"
                                "@@PELICARTE-READING-CANDIDATES:0@@\n"));
    EXPECT_TRUE(none.endsWith("other"));
}

TEST_F(TranscriptReads, DetachedExcerptAndMissingLauncher) {
    // 20,000 letters lose their middle 4,000 when 8,000 are kept at each end. The alphabet doesn't
    // divide the length evenly, so the tail starts at index 12,000 with an 'o' where the head
    // starts with an 'a', and a tail cut at the wrong place shows up.
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body.append(char('a' + i % 26));
    write(".claude/projects/-p/" + claudeId + ".jsonl", body);
    EXPECT_EQ(runTask(service->readDetachedConversationTranscript(claudeId, std::nullopt)),
              QString::fromLatin1(body.left(8000)) + "\n\n" +
                  TmuxCommands::readingTranscriptTruncationMarker + "\n\n" +
                  QString::fromLatin1(body.right(8000)));

    // The kind has to be checked too, which EXPECT_THROW can't do, so the error is caught by hand.
    // ADD_FAILURE is reached only when the call returns normally.
    try {
        runTask(service->readDetachedConversationTranscript("abc", std::nullopt));
        ADD_FAILURE() << "no error";
    } catch (const TmuxService::RecoverError& error) {
        EXPECT_EQ(error.kind(), TmuxService::RecoverError::Kind::transcriptUnavailable);
    }
    // A home without the launcher has to give an error of its own kind, not an empty list.
    try {
        runTask(service->listDetachedClaudeSessions());
        ADD_FAILURE() << "no error";
    } catch (const TmuxService::RecoverError& error) {
        EXPECT_EQ(error.kind(), TmuxService::RecoverError::Kind::kcrNotInstalled);
    }
}

TEST_F(TranscriptReads, HostileValuesRunNothing) {
    // The file that appears if a shell runs a part of a value. The values try closing a single or
    // a double quote, both forms of command substitution, a bare semicolon, a newline and a
    // leading dash.
    const QString marker = home + "/ran";
    const QStringList hostile{"x'; touch " + marker + "; '", "$(touch " + marker + ")",
                              "`touch " + marker + "`",      "a\"; touch " + marker + "; \"",
                              "x;touch " + marker,           "x\ntouch " + marker,
                              "-x; touch " + marker};
    // Each value goes in as an id and, behind "/w/", as an absolute path. The replies don't matter
    // here, only that the marker stays absent. It is not removed between rounds, so the first
    // value reported is the one that ran.
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        const QString path = "/w/" + value;
        runTask(service->readClaudeTranscript(value, value, 100, true, value));
        runTask(service->readCodexTranscript(value, value, path, 100, value));
        runTask(service->readGeminiTranscript(path, value, path, 100, value));
        runTask(service->readGeminiTranscriptHead(value, value, value, 100));
        runTask(service->readAntigravityTranscript(value, path, 100, value));
        runTask(service->readAntigravityTranscriptByWorkspace(path, value, 100, value));
        // The hostile value stands first as the id and then beside a well-formed id; both calls
        // have to end in a RecoverError.
        EXPECT_THROW(runTask(service->readDetachedConversationTranscript(value, std::nullopt)),
                     TmuxService::RecoverError);
        EXPECT_THROW(runTask(service->readDetachedConversationTranscript(claudeId, value)),
                     TmuxService::RecoverError);
        EXPECT_FALSE(QFile::exists(marker));
    }
}

TEST_F(TranscriptReads, DuplicatesAGitSessionWithItsTranscript) {
    const QString cwd = home + "/app";
    // untracked.txt stays out of the commit on purpose, to show that the duplicate carries over
    // work git doesn't know yet. The identity is given on the command line, so the commit needs no
    // git configuration in the home.
    server->runAsKeyUser("mkdir -p '" + cwd + "' && cd '" + cwd +
                         "' && git init -q -b main && echo one > a.txt && git add a.txt && "
                         "git -c user.email=t@t -c user.name=t commit -qm one && echo work > "
                         "untracked.txt");
    const QString oldId = claudeId;
    // The transcript folder's name is derived from the working folder, so the source and its copy
    // keep their transcripts in different folders.
    const QString projects = ".claude/projects/" + DuplicateSession::projectDirName(cwd);
    write(projects + "/" + oldId + ".jsonl", ("{\"sessionId\":\"" + oldId + "\"}\n").toUtf8());
    // The sleep stands in for the agent and keeps the pane's process alive while it is duplicated.
    server->runAsKeyUser("tmux new-session -d -s src -c '" + cwd + "' 'sleep 1000'");

    const QString newId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    // The last two fields are the command that resumes the forked conversation and the one for a
    // fresh start.
    const auto script = DuplicateSession::buildScript(
        {cwd, oldId, "src", "copy", newId, "echo resumed " + newId, "echo fresh"});
    ASSERT_TRUE(script);
    const auto result = DuplicateSession::parseResult(runTask(connection->runCommand(*script)));
    // Stops the test before the std::get below could throw on a Failure. The streamed reason is
    // evaluated only when the assertion fails, so reading the Failure there is in order.
    ASSERT_TRUE(std::holds_alternative<DuplicateSession::Success>(result))
        << std::get<DuplicateSession::Failure>(result).reason.toStdString();
    const auto success = std::get<DuplicateSession::Success>(result);
    EXPECT_EQ(success.directory, cwd + "-dup1");
    EXPECT_EQ(success.branch, "main-dup1");
    EXPECT_EQ(success.transcript, DuplicateSession::Transcript::forked);
    EXPECT_TRUE(QFile::exists(cwd + "-dup1/untracked.txt"));
    // The fork lies in the folder derived from the duplicate's path, under the new id, and the id
    // inside its record has to be rewritten as well.
    QFile forked(home + "/.claude/projects/" + DuplicateSession::projectDirName(cwd + "-dup1") +
                 "/" + newId + ".jsonl");
    ASSERT_TRUE(forked.open(QIODevice::ReadOnly));
    EXPECT_EQ(forked.readAll(), ("{\"sessionId\":\"" + newId + "\"}\n").toUtf8());
    EXPECT_EQ(server->runAsKeyUser("tmux has-session -t '=copy' && echo yes").trimmed(), "yes");
    // The source agent runs again after the frozen pass.
    const QString state =
        server->runAsKeyUser("ps -o stat= -p $(tmux list-panes -t '=src' -F '#{pane_pid}')");
    EXPECT_FALSE(state.contains('T')) << state.toStdString();

    // The same name again cannot start a session, and nothing is typed into the existing one.
    const auto again = DuplicateSession::parseResult(runTask(connection->runCommand(
        *DuplicateSession::buildScript({cwd, oldId, "src", "copy", newId, "touch typed", ""}))));
    EXPECT_EQ(again, DuplicateSession::Result(DuplicateSession::Failure{"new_session_failed"}));
}

// The frozen pass stops the agent the pane's terminal runs in the foreground: after it the agent
// runs on there and takes what is typed into the pane, under a job-control shell (which takes the
// terminal back from a job it sees stopped) as under a launcher that waits only for its exit
// (where nothing but the script resumes it).
TEST_F(TranscriptReads, TheSourceAgentRunsOnInTheForegroundAfterADuplicate) {
    const QString cwd = home + "/plain";
    QDir().mkpath(cwd);
    // The child makes its own process group and takes the terminal. Doing so from the background
    // would stop it with SIGTTOU, so the signal is ignored before the fork and the child inherits
    // that. waitpid without WUNTRACED returns only on exit, so the parent never notices a stop.
    write("launcher.py", "import os\n"
                         "import signal\n"
                         "signal.signal(signal.SIGTTOU, signal.SIG_IGN)\n"
                         "pid = os.fork()\n"
                         "if pid == 0:\n"
                         "    os.setpgid(0, 0)\n"
                         "    os.tcsetpgrp(0, os.getpid())\n"
                         "    os.execvp('sh', ['sh', '-c', 'cat > typed.txt'])\n"
                         "os.waitpid(pid, 0)\n");
    // The bash pane starts at a prompt and gets its cat typed in; the launcher starts cat itself,
    // so nothing is typed. Both end with a cat in the foreground that copies its input to
    // typed.txt.
    const struct {
        const char* name;
        QString pane;
        QString typed;
    } cases[] = {{"job-control shell", "bash --norc --noprofile -i", "cat > typed.txt"},
                 {"launcher", "python3 " + home + "/launcher.py", ""}};
    // The state and name of what the pane's terminal runs in the foreground.
    const auto foreground = [&] {
        return QString::fromUtf8(
                   server->runAsKeyUser("p=$(tmux list-panes -t '=src:' -F '#{pane_pid}'); "
                                        "f=$(ps -o tpgid= -p \"$p\" | tr -d ' '); "
                                        "ps -eo pgid=,stat=,comm= | awk -v f=\"$f\" "
                                        "'$1 == f && $3 == \"cat\" { print $2, $3 }'"))
            .trimmed();
    };
    // With -l tmux takes the text literally instead of looking up key names, so Enter needs a call
    // of its own. The line sits in single quotes and must not contain one.
    const auto type = [&](const QString& line) {
        server->runAsKeyUser("tmux send-keys -t '=src:' -l '" + line + "'");
        server->runAsKeyUser("tmux send-keys -t '=src:' Enter");
    };
    // In ps output + marks the foreground group and T a stopped process: "S+ cat" passes, while
    // "T+ cat" and an empty string don't.
    const auto runsInTheForeground = [](const QString& state) {
        return state.endsWith(" cat") && state.contains('+') && !state.contains('T');
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same folder, so files left by the first would decide the second.
        QFile::remove(cwd + "/typed.txt");
        QFile::remove(cwd + "/ran");
        server->runAsKeyUser("tmux new-session -d -s src -c '" + cwd + "' '" + c.pane + "'");
        if (!c.typed.isEmpty())
            type(c.typed);
        // Duplicating before cat holds the terminal would freeze a shell still starting up, and
        // the case would say nothing about the agent.
        ASSERT_TRUE(waitUntil([&] { return runsInTheForeground(foreground()); }))
            << foreground().toStdString();

        const auto script = DuplicateSession::buildScript(
            {cwd, std::nullopt, "src", "copy", "7c9e6679-7425-40de-944b-e07fc1f90ae7", "", ""});
        ASSERT_TRUE(script);
        const auto result = DuplicateSession::parseResult(runTask(connection->runCommand(*script)));
        ASSERT_TRUE(std::holds_alternative<DuplicateSession::Success>(result));

        EXPECT_TRUE(waitUntil([&] { return runsInTheForeground(foreground()); }))
            << foreground().toStdString();
        // The line tells who reads the terminal: cat copies it into typed.txt, while a shell would
        // run it and create ran. Comparing the whole content also shows that nothing else was
        // typed into the pane.
        type("touch ran");
        EXPECT_TRUE(waitUntil([&] {
            QFile typed(cwd + "/typed.txt");
            return typed.open(QIODevice::ReadOnly) && typed.readAll() == "touch ran\n";
        }));
        EXPECT_FALSE(QFile::exists(cwd + "/ran"));
        // Frees the names src and copy for the next case.
        server->runAsKeyUser("tmux kill-server");
    }
}

// tmux reads "=$0" as the session with id $0: a copy named "$0" must be typed into itself, not into
// the first session, whether the source name is an id look-alike or a prefix of another name.
TEST_F(TranscriptReads, DuplicationAddressesSessionsByExactName) {
    const QString victim = home + "/victim";
    const QString cwd = home + "/plain";
    QDir().mkpath(victim);
    QDir().mkpath(cwd);
    // Has to be the first session: tmux numbers sessions from $0, so this one gets the id that the
    // copy's name looks like.
    server->runAsKeyUser("tmux new-session -d -s victim -c '" + victim + "'");
    server->runAsKeyUser("tmux new-session -d -s 'ab' -c '" + cwd + "'");
    for (const QString& source : {QString("$0"), QString("a")}) {
        SCOPED_TRACE(source.toStdString());
        const auto script = DuplicateSession::buildScript({cwd, std::nullopt, source, "$0",
                                                           "7c9e6679-7425-40de-944b-e07fc1f90ae7",
                                                           "", "touch typed"});
        ASSERT_TRUE(script);
        const auto result = DuplicateSession::parseResult(runTask(connection->runCommand(*script)));
        ASSERT_TRUE(std::holds_alternative<DuplicateSession::Success>(result));
        const QString copy = std::get<DuplicateSession::Success>(result).directory;
        // The shell runs the typed line after the script has returned, so the file is polled for,
        // every 50 ms for up to 5 seconds.
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(copy + "/typed") && timer.elapsed() < 5000)
            QThread::msleep(50);
        EXPECT_TRUE(QFile::exists(copy + "/typed"));
        EXPECT_FALSE(QFile::exists(victim + "/typed"));
        // The copy is killed by its id, because the target "$0" would mean the victim. From a line
        // such as "$2:$0" the grep matches the name and cut leaves "$2". The next round needs the
        // name free again.
        server->runAsKeyUser("tmux kill-session -t \"$(tmux list-sessions -F "
                             "'#{session_id}:#{session_name}' | grep ':[$]0$' | cut -d: -f1)\"");
    }
}

// tmux expands formats in a new session's name: the copy is named exactly as asked and nothing
// a name holds runs.
TEST_F(TranscriptReads, DuplicationKeepsHostileNewNamesAsText) {
    const QString cwd = home + "/plain";
    QDir().mkpath(cwd);
    server->runAsKeyUser("tmux new-session -d -s src -c '" + cwd + "'");
    const QString marker = home + "/marker";
    // In a tmux format #(...) runs a command, #{pane_pid} becomes a number and ## shrinks to one
    // #; the last name has a lone # in its middle.
    const QStringList names{"x#(id>" + marker + ")", "#{pane_pid}", "##", "a#b"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto script = DuplicateSession::buildScript(
            {cwd, std::nullopt, "src", name, "7c9e6679-7425-40de-944b-e07fc1f90ae7", "", ""});
        ASSERT_TRUE(script);
        const auto result = DuplicateSession::parseResult(runTask(connection->runCommand(*script)));
        ASSERT_TRUE(std::holds_alternative<DuplicateSession::Success>(result));
        EXPECT_EQ(std::get<DuplicateSession::Success>(result).tmuxSession, name);
    }
    // Asks tmux itself as well, since the name in the result alone wouldn't prove what the session
    // is called. Both lists are sorted because the order differs, and equality also rules out a
    // leftover helper session.
    QStringList listed =
        QString::fromUtf8(server->runAsKeyUser("tmux -u list-sessions -F '#{session_name}'"))
            .trimmed()
            .split('\n');
    listed.sort();
    QStringList expected = names + QStringList{"src"};
    expected.sort();
    EXPECT_EQ(listed, expected);
    // tmux runs #(...) commands in the background, so the marker could turn up a little after the
    // script is done.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(TranscriptReads, InstallKeepsAPrivateBackup) {
    write(".claude/CLAUDE.md", "old");
    // The path is relative to the key user's home, which is why the last check puts home in front
    // of it.
    const QString upload = AgentInstructionDraft::remoteTemporaryUploadPath("tok-1");
    write(upload, "new");
    // The folder setup comes before the install, in the order the two commands are meant to run.
    runTask(connection->runCommand(AgentInstructionDraft::remoteDirectorySetupCommand));
    runTask(connection->runCommand(AgentInstructionDraft::remoteInstallCommand(upload)));
    QFile installed(home + "/.claude/CLAUDE.md");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "new");
    EXPECT_EQ(modeOf(installed.fileName()), "600");
    const QStringList backups =
        QDir(home + "/.claude")
            .entryList({"CLAUDE.md.pelicarte-backup-*"}, QDir::Files | QDir::Hidden);
    // Exactly one backup has to exist; with none, first() below would have nothing to return.
    ASSERT_EQ(backups.size(), 1);
    QFile backup(home + "/.claude/" + backups.first());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), "old");
    EXPECT_EQ(modeOf(backup.fileName()), "600");
    EXPECT_FALSE(QFile::exists(home + "/" + upload));
}
