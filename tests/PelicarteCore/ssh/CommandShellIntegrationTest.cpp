#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SSHScripts.h"

#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using namespace pelicarte;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServerSuite;
using pelicarte::testing::waitUntil;

namespace {

enum class ShellTransport { inProcess, systemSsh };

// A connection's commands on the long-lived shell it keeps on the server, over libssh and over
// the system's ssh: what comes back of each, what the server starts for them, and what becomes
// of a shell whose command is given up.
class CommandShellOverSshd : public SshServerSuite,
                             public ::testing::WithParamInterface<ShellTransport> {
protected:
    void SetUp() override { connection = connect(); }
    void TearDown() override { runTask(connection->close()); }

    std::shared_ptr<SSHConnection> connect(double commandTimeoutSeconds = 90) {
        if (GetParam() == ShellTransport::systemSsh) {
            SystemSSHConnection::Options options;
            options.commandTimeoutSeconds = commandTimeoutSeconds;
            return pelicarte::testing::systemSshConnection(*server, options);
        }
        InProcessSSHConnection::Options options;
        options.commandTimeoutSeconds = commandTimeoutSeconds;
        const SSHConnectionParameters login{
            server->host(), server->port(), server->keyUser(),
            SSHConnectionParameters::PrivateKeyBytes{server->clientPrivateKey(), std::nullopt},
            std::nullopt};
        const auto knownHosts = std::make_shared<FileKnownHostsStore>(
            knownHostsFolder.filePath(QStringLiteral("known_hosts.json")));
        return runTask(InProcessSSHConnection::open(login, knownHosts, options));
    }

    // The account's processes running a program of this name, found by the account's HOME.
    static QStringList accountProcesses(const QByteArray& name) {
        const QByteArray home = "HOME=" + server->keyUserHome().toUtf8();
        QStringList found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QString base = QStringLiteral("/proc/") + entry;
            if (read(base + QStringLiteral("/comm")).trimmed() == name &&
                read(base + QStringLiteral("/environ")).split('\0').contains(home))
                found << entry;
        }
        return found;
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString messageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const SSHError& error) {
            return error.rawMessage();
        }
        return QStringLiteral("no failure");
    }

    QTemporaryDir knownHostsFolder;
    std::shared_ptr<SSHConnection> connection;
};

// Each reply ends where the shell says, whatever the output holds: no line feed at its end, bytes
// that are not text, a line that looks like an end, much of it, standard error, a failing status.
TEST_P(CommandShellOverSshd, EachReplyIsTheCommandsOutputExactly) {
    struct Case {
        QString command;
        QByteArray output;
    };
    const std::vector<Case> cases{
        {QStringLiteral("printf 'no line feed'"), "no line feed"},
        {QStringLiteral("printf 'pl-end-0 0\\npl-end- 0\\n'"), "pl-end-0 0\npl-end- 0\n"},
        {QStringLiteral("printf 'a\\000b\\001'"), QByteArray("a\0b\1", 4)},
        {QStringLiteral("echo out; echo err >&2"), "out\nerr\n"},
        {QStringLiteral("head -c 1048576 /dev/zero | tr '\\000' x"), QByteArray(1 << 20, 'x')},
        {QStringLiteral("echo $pl_marker$pl_end."), ".\n"},
        {QStringLiteral("read line; echo \"read $?\""), "read 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.left(80).toStdString());
        QByteArray output;
        runTask(connection->streamCommandOutput(c.command, SSHConnection::defaultOutputCeiling,
                                                [&](QByteArray piece) { output += piece; }));
        EXPECT_EQ(output.size(), c.output.size());
        EXPECT_EQ(output, c.output);
    }
    EXPECT_EQ(messageOf([&] { runTask(connection->runCommand(QStringLiteral("exit 3"))); }),
              QStringLiteral("Remote command exited with status 3."));
    EXPECT_EQ(runTask(connection->runCommand(QStringLiteral("echo after"))), "after\n");
}

// The commands run one after another in one shell the connection keeps, and what one command
// changes in its shell does not carry to the next; they share its scratch folder, which goes with
// the shell.
TEST_P(CommandShellOverSshd, CommandsOneAfterAnotherShareOneShell) {
    const QString start = runTask(connection->runCommand(QStringLiteral("pwd")));
    const QStringList shells = accountProcesses("sh");
    ASSERT_EQ(shells.size(), 1);
    const QString folder =
        runTask(connection->runCommand(QStringLiteral("echo \"$PL_TD\""))).trimmed();
    EXPECT_TRUE(!folder.isEmpty() && QDir(folder).exists()) << folder.toStdString();
    for (int run = 0; run < 20; ++run)
        EXPECT_EQ(runTask(connection->runCommand(
                      QStringLiteral("echo \"${kept-unset}\"; kept=%1; cd /").arg(run))),
                  "unset\n");
    EXPECT_EQ(runTask(connection->runCommand(QStringLiteral("pwd"))), start);
    EXPECT_EQ(runTask(connection->runCommand(QStringLiteral("echo \"$PL_TD\""))).trimmed(), folder);
    EXPECT_EQ(accountProcesses("sh"), shells);
    runTask(connection->close());
    EXPECT_TRUE(waitUntil([&] { return !folder.isEmpty() && !QDir(folder).exists(); }, 2000));
    connection = connect();
}

// A shell told to end by a hang-up or a TERM while it waits for a command (the connection's end
// sends a TERM before the end of its input) takes its scratch folder with it, which would
// otherwise stay in the server's memory.
TEST_P(CommandShellOverSshd, AShellEndedByASignalTakesItsScratchFolder) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        const QString folder =
            runTask(connection->runCommand(QStringLiteral("echo \"$PL_TD\""))).trimmed();
        ASSERT_TRUE(!folder.isEmpty() && QDir(folder).exists());
        const QStringList shells = accountProcesses("sh");
        ASSERT_EQ(shells.size(), 1);
        ASSERT_EQ(::kill(shells[0].toInt(), signal), 0);
        runTask(connection->close());
        EXPECT_TRUE(waitUntil([] { return accountProcesses("sh").isEmpty(); }, 2000));
        EXPECT_FALSE(QDir(folder).exists());
        connection = connect();
    }
}

// A command stuck past the connection's bound fails with its sentence and ends with its shell,
// nothing of it left running, nor its scratch folder; the next command gets a fresh shell. The
// bound leaves system ssh the time to start its shell.
TEST_P(CommandShellOverSshd, AStuckCommandEndsItsShellAndTheNextGetsAFreshOne) {
    const std::shared_ptr<SSHConnection> bounded = connect(3);
    const QString folder =
        runTask(bounded->runCommand(QStringLiteral("echo \"$PL_TD\""))).trimmed();
    ASSERT_TRUE(!folder.isEmpty() && QDir(folder).exists());
    const QStringList first = accountProcesses("sh");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(messageOf([&] { runTask(bounded->runCommand(QStringLiteral("exec sleep 617.5"))); }),
              QStringLiteral("The command took longer than 3 s."));
    EXPECT_TRUE(waitUntil(
        [] { return accountProcesses("sleep").isEmpty() && accountProcesses("sh").isEmpty(); },
        2000));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(runTask(bounded->runCommand(QStringLiteral("echo still here"))), "still here\n");
    const QStringList fresh = accountProcesses("sh");
    EXPECT_EQ(fresh.size(), 1);
    EXPECT_NE(fresh, first);
    runTask(bounded->close());
}

class CommandShellScratchFolder : public SshServerSuite {};

// The scratch folder is a fresh one of the user's alone (mode 0700), on a memory file system: in
// the user's runtime folder only when that is theirs alone, else on /dev/shm; it goes with the
// shell.
TEST_F(CommandShellScratchFolder, GoesOnAMemoryFileSystemInAFolderOnlyTheUserReaches) {
    const QString home = server->keyUserHome();
    QFile script(home + "/command-shell.sh");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(sshscripts::commandShell.data(), qint64(sshscripts::commandShell.size()));
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A runtime folder of mode 0700 that another account owns.
    QTemporaryDir others;
    ASSERT_TRUE(QFile::setPermissions(others.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(::chown(others.path().toLocal8Bit().constData(), 65534, 65534), 0);
    const QString runtime = home + "/runtime";
    // A df that finds the memory file systems all but full.
    const QString nearlyFull = "mkdir -p full && printf '#!/bin/sh\\necho Filesystem\\necho shm "
                               "65536 65000 536 99%% /dev/shm\\n' > full/df && chmod +x full/df && "
                               "PATH=$HOME/full:$PATH && mkdir -m 700 " +
                               runtime;
    const struct {
        QString runtimeFolder;
        QString made;
        QString expectedParent;
    } cases[] = {
        {{}, "true", "/dev/shm"},
        {runtime, "mkdir -m 700 " + runtime, runtime},
        {runtime, "mkdir -m 755 " + runtime, "/dev/shm"},
        {runtime + ".link",
         "mkdir -m 700 " + runtime + " && ln -s " + runtime + " " + runtime + ".link", "/dev/shm"},
        {others.path(), "true", "/dev/shm"},
        {"runtime", "mkdir -m 700 runtime", "/dev/shm"},
        {runtime, nearlyFull, "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made.toStdString() + " " + c.runtimeFolder.toStdString());
        const QStringList shown =
            QString::fromUtf8(
                server->runAsKeyUser(
                    "cd; rm -rf runtime runtime.link full; " + c.made + "; " +
                    (c.runtimeFolder.isEmpty() ? "unset XDG_RUNTIME_DIR"
                                               : "export XDG_RUNTIME_DIR=" + c.runtimeFolder) +
                    "; { echo pl_marker=pl-end-t; cat command-shell.sh; "
                    "echo \"pl_run 'stat -c \\\"%a %U %n\\\" \\\"\\$PL_TD\\\"'\"; sleep 1; } | "
                    "sh | grep -v pl-end-t"))
                .split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
        const QStringList words = shown[0].split(' ');
        ASSERT_EQ(words.size(), 3) << shown[0].toStdString();
        EXPECT_EQ(words[0], "700");
        EXPECT_EQ(words[1], server->keyUser());
        EXPECT_EQ(QFileInfo(words[2]).path(), c.expectedParent);
        EXPECT_TRUE(c.expectedParent == "/tmp" || QFileInfo(words[2]).fileName().startsWith("pl."));
        EXPECT_FALSE(QFileInfo::exists(words[2]));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CommandShellOverSshd,
                         ::testing::Values(ShellTransport::inProcess, ShellTransport::systemSsh),
                         [](const ::testing::TestParamInfo<ShellTransport>& shown) {
                             return shown.param == ShellTransport::inProcess ? "InProcess"
                                                                             : "SystemSsh";
                         });

} // namespace
