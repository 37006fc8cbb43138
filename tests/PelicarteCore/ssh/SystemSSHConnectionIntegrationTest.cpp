#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "support/ConfiguredExecutions.h"
#include "support/RunTask.h"
#include "support/SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::ConfiguredExecutions;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;

namespace {

class SystemSSHIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<SshServer>();
        server->start();
        config = server->writeClientConfig(QStringLiteral("box"));
    }
    static void TearDownTestSuite() { server.reset(); }

    // Ends the master a test's commands left behind, which would otherwise linger.
    void TearDown() override {
        QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                          QStringList{QStringLiteral("-F"), config} +
                              SystemSSHConnection::controlMasterExitArguments(
                                  QStringLiteral("box"), std::nullopt, controlFolder.path()));
    }

    std::shared_ptr<SystemSSHConnection> connect(const QString& alias) {
        SystemSSHConnection::Options options;
        options.uploadExecutions =
            std::make_shared<ConfiguredExecutions>(QStringLiteral("/usr/bin/scp"), config);
        options.commandControlMasterTeardown = [this] { ++teardowns; };
        options.terminalLaunch.leadingArguments = {QStringLiteral("-F"), config};
        const QString folder = controlFolder.path();
        options.terminalLaunch.controlDirectory = [folder] { return folder; };
        return std::make_shared<SystemSSHConnection>(alias, std::nullopt, options);
    }

    // Chunks until the text holds the marker or the stream ends; a watchdog closes the channel
    // so a missing marker fails the test instead of hanging it.
    static QByteArray readUntil(SSHTerminalChannel& channel, const QByteArray& marker) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&channel] { channel.close(); });
        watchdog.start(90000);
        QByteArray seen;
        const auto stream = channel.receive();
        while (marker.isEmpty() || !seen.contains(marker)) {
            const std::optional<QByteArray> chunk = runTask(stream->next());
            if (!chunk)
                break;
            seen += *chunk;
        }
        return seen;
    }

    static inline std::unique_ptr<SshServer> server;
    static inline QString config;
    QTemporaryDir controlFolder;
    int teardowns = 0;
};

} // namespace

TEST_F(SystemSSHIntegration, CommandsShareOneMasterAndReportFailures) {
    const auto connection = connect(QStringLiteral("box"));
    EXPECT_EQ(runTask(connection->runCommand("echo hello; echo warning >&2")), "hello\nwarning\n");
    // The first command left a master socket in the private folder for the next ones.
    EXPECT_EQ(QDir(controlFolder.path()).entryList({"cm-*"}, QDir::System).size(), 1);
    try {
        runTask(connection->runCommand("echo partial; exit 3"));
        ADD_FAILURE() << "no error";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHConnection::commandExited(3));
    }
    EXPECT_EQ(teardowns, 0);

    QTemporaryDir local;
    const QString file = local.filePath("payload.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("uploaded bytes");
    out.close();
    const QString remote = server->directory() + "/uploaded.txt";
    runTask(connection->uploadFile(file, remote));
    EXPECT_EQ(runTask(connection->runCommand("cat '" + remote + "'")), "uploaded bytes");
}

TEST_F(SystemSSHIntegration, SshFailureIs255AndTearsTheMasterDown) {
    const auto connection = connect(QStringLiteral("nowhere.invalid"));
    try {
        runTask(connection->runCommand("true"));
        ADD_FAILURE() << "no error";
    } catch (const SSHError& error) {
        EXPECT_EQ(error.kind(), SSHError::Kind::remoteCommandFailed);
        EXPECT_EQ(error.exitCode(), 255);
        EXPECT_TRUE(error.stderrText().contains("nowhere.invalid"))
            << error.stderrText().toStdString();
    }
    EXPECT_EQ(teardowns, 1);
}

// A cancelled command ends with its shell, a command that ignores TERM included, and the ssh
// the link ended is no failure of ssh's: the master stays.
TEST_F(SystemSSHIntegration, CancellingEndsTheCommandAndItsShellButNotTheMaster) {
    const auto connection = connect(QStringLiteral("box"));
    const QString ended = server->keyUserHome() + QStringLiteral("/term-ignored");
    CancellationToken token;
    QTimer::singleShot(1000, [token] { token.cancel(); });
    EXPECT_THROW(runTask(connection->runCommand(
                     "trap '' TERM; sleep 3; touch '" + ended + "'; sleep 30", token)),
                 CancellationError);
    EXPECT_EQ(runTask(connection->runCommand("echo after")), "after\n");
    runTask(QCoro::sleepFor(std::chrono::seconds(3)));
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_EQ(teardowns, 0);
}

TEST_F(SystemSSHIntegration, TerminalRunsALoginShellWithTheWindowSize) {
    const auto connection = connect(QStringLiteral("box"));
    const auto channel = runTask(connection->openTerminal(120, 40));
    EXPECT_TRUE(channel->remoteScreenDidDrawOrUnknown());
    runTask(channel->send("stty size; echo $((6*7))__DONE\n"));
    const QByteArray first = readUntil(*channel, "42__DONE");
    EXPECT_TRUE(first.contains("40 120")) << first.toStdString();
    runTask(channel->resize(100, 30));
    // ssh sends the window change when its signal comes, apart from the keys: on a busy machine
    // the line typed next may reach the shell first, and a later line sees the new size.
    QByteArray second;
    for (int line = 0; line < 20 && !second.contains("30 100"); ++line) {
        runTask(channel->send("stty size; echo $((6*8))__DONE\n"));
        second = readUntil(*channel, "48__DONE");
    }
    EXPECT_TRUE(second.contains("30 100")) << second.toStdString();
    runTask(channel->close());
    runTask(channel->close());
    // Output already on its way (the next prompt) may still arrive; then the stream ends.
    readUntil(*channel, {});
    EXPECT_EQ(runTask(channel->receive()->next()), std::nullopt);
    EXPECT_THROW(runTask(channel->send("x")), SSHError);
    EXPECT_NO_THROW(runTask(channel->resize(80, 24)));
    EXPECT_NO_THROW(runTask(channel->send(QByteArray())));
}

TEST_F(SystemSSHIntegration, EarlyFailureShowsSshsMessageThenTheBanner) {
    const auto connection = connect(QStringLiteral("nowhere.invalid"));
    const auto channel = runTask(connection->openTerminal(80, 24));
    const QString text = QString::fromUtf8(readUntil(*channel, QByteArray()));
    const qsizetype reason = text.indexOf("nowhere.invalid");
    const qsizetype banner = text.indexOf(
        "[Pelicarte] Couldn't connect to nowhere.invalid — ssh exited with status 255.");
    EXPECT_GE(reason, 0) << text.toStdString();
    EXPECT_GT(banner, reason) << text.toStdString();
    EXPECT_TRUE(text.endsWith("use Reconnect if it stays here. \r\n"));
    runTask(channel->close());

    const auto quiet = runTask(connection->openTerminal(80, 24, true));
    EXPECT_EQ(readUntil(*quiet, QByteArray()), QByteArray());
    runTask(quiet->close());
}

// An endless producer would never end without the ceiling: the read stops once it is passed.
TEST_F(SystemSSHIntegration, OutputPastTheCeilingStopsTheRead) {
    const auto connection = connect(QStringLiteral("box"));
    EXPECT_EQ(runTask(connection->runCommandWithOutputCeiling("printf 12345", 5)), "12345");
    try {
        runTask(connection->runCommandWithOutputCeiling("yes", 100000));
        ADD_FAILURE() << "no error";
    } catch (const SSHError& error) {
        EXPECT_EQ(error.rawMessage(), SSHConnection::outputCeilingExceeded(100000).rawMessage());
    }
    EXPECT_THROW(runTask(connection->runCommandWithOutputCeiling("printf 123456", 5)), SSHError);
    EXPECT_EQ(runTask(connection->runCommand("echo still here")), "still here\n");
}

// The control master keeps a command's pipes open while the remote command runs, so a cancelled
// wait must not read them to their end: both commands are cancelled long before they would end.
TEST_F(SystemSSHIntegration, CancellingReturnsBeforeTheRemoteCommandEnds) {
    const auto connection = connect(QStringLiteral("box"));
    // The commands then run through a client of the master this one starts.
    EXPECT_EQ(runTask(connection->runCommand("echo master")), "master\n");
    const QString ended = server->keyUserHome() + QStringLiteral("/sleep-ended");
    for (const QString& command : {QStringLiteral("sleep 60; touch ") + ended,
                                   QStringLiteral("while :; do echo tick; sleep 0.01; done")}) {
        SCOPED_TRACE(command.toStdString());
        CancellationToken token;
        QTimer::singleShot(1000, [token] { token.cancel(); });
        EXPECT_THROW(runTask(connection->runCommand(command, token)), CancellationError);
        EXPECT_FALSE(QFile::exists(ended));
    }
    EXPECT_EQ(runTask(connection->runCommand("echo still here")), "still here\n");
}
