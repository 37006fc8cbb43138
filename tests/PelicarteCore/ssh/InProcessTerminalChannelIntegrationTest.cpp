#include "PelicarteCore/channel/ChannelLivenessWatchdog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/InProcessTerminalChannel.h"
#include "PelicarteCore/ssh/SSHError.h"

#include "support/FreezableTcpRelay.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/TerminalReading.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

using namespace pelicarte;
using pelicarte::testing::FreezableTcpRelay;
using pelicarte::testing::readTerminalUntil;
using pelicarte::testing::runEventsFor;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;
using pelicarte::testing::TerminalReading;
using pelicarte::testing::waitUntil;

namespace {

class InProcessTerminalChannelIntegration : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    std::shared_ptr<InProcessSSHConnection> connect(int port) {
        const SSHConnectionParameters login{
            server.host(), port, server.keyUser(),
            SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
            std::nullopt};
        return runTask(InProcessSSHConnection::open(login, knownHosts));
    }

    // A shell whose prompt has settled, so later output is only what the test asks for.
    std::shared_ptr<SSHTerminalChannel> openShell(const std::shared_ptr<InProcessSSHConnection>& c,
                                                  ChannelLivenessPolicy liveness) {
        auto channel = runTask(InProcessTerminalChannel::openWatched(c, 80, 24, liveness));
        runTask(channel->send("echo rea''dy\n"));
        const TerminalReading settled =
            runTask(readTerminalUntil(channel->receive(), "ready", 30000));
        EXPECT_TRUE(settled.text.contains("ready")) << settled.text.toStdString();

        return channel;
    }

    // The server lets go of a closed channel's session once its shell has exited, which a busy
    // machine delays: a terminal it refuses meanwhile, past its session cap, is asked for again.
    static std::shared_ptr<SSHTerminalChannel>
    openWhenTheServerHasRoom(const std::shared_ptr<InProcessSSHConnection>& c) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            try {
                return runTask(c->openTerminal(80, 24));
            } catch (const SSHError& error) {
                if (!error.rawMessage().endsWith(QLatin1String("open failed")) ||
                    waited.elapsed() > 30000)
                    throw;
            }
            runEventsFor(100);
        }
    }

    SshServer server;
    std::shared_ptr<InMemoryKnownHostsStore> knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
};

} // namespace

TEST_F(InProcessTerminalChannelIntegration, ShellEchoesTypedBytesAndSeesResizes) {
    const auto connection = connect(server.port());
    const auto channel = runTask(connection->openTerminal(80, 24));
    const auto stream = channel->receive();

    runTask(channel->send("echo \"$TERM\" typed-$((6*7))\n"));
    const TerminalReading echoed =
        runTask(readTerminalUntil(stream, "xterm-256color typed-42", 30000));
    EXPECT_TRUE(echoed.text.contains("typed-$((6*7))")) << "the shell echoes what was typed";
    EXPECT_TRUE(echoed.text.contains("xterm-256color typed-42")) << echoed.text.toStdString();

    runTask(channel->resize(100, 30));
    runTask(channel->send("stty size\n"));
    EXPECT_TRUE(runTask(readTerminalUntil(stream, "30 100", 30000)).text.contains("30 100"));

    runTask(channel->close());
    runTask(channel->close());
    EXPECT_EQ(channel->terminalCloseReason(), TerminalCloseReason::cleanDetach);
    EXPECT_TRUE(runTask(readTerminalUntil(stream, {}, 15000)).ended);
    try {
        runTask(channel->send("x"));
        ADD_FAILURE() << "a closed channel must refuse to send";
    } catch (const SSHError& error) {
        EXPECT_EQ(error.kind(), SSHError::Kind::channelClosed);
    }
    runTask(connection->close());
}

TEST_F(InProcessTerminalChannelIntegration, QuietTerminalsLeaveTheWorkerAsleepTillOutputComes) {
    const auto connection = connect(server.port());
    const auto first = openShell(connection, ChannelLivenessWatchdog::standardPolicy());
    const auto second = openShell(connection, ChannelLivenessWatchdog::standardPolicy());
    const SSHSessionWorker& worker = *connection->worker();
    const std::uint64_t before = worker.completedJobs();
    runEventsFor(1000);
    EXPECT_LT(worker.completedJobs() - before, 10u) << "a quiet second runs next to no job";

    // Output for the channel queued behind the sleeping one, and a command, still come through.
    runTask(second->send("echo sec''ond-woke\n"));
    EXPECT_TRUE(runTask(readTerminalUntil(second->receive(), "second-woke", 30000))
                    .text.contains("second-woke"));
    EXPECT_EQ(runTask(connection->runCommand("echo ran")).trimmed(), QStringLiteral("ran"));
    runTask(first->close());
    runTask(second->close());
}

TEST_F(InProcessTerminalChannelIntegration, ShellExitIsARemoteExitThatCloseKeeps) {
    const auto connection = connect(server.port());
    const auto channel = openShell(connection, ChannelLivenessWatchdog::standardPolicy());
    runTask(channel->send("exit\n"));
    EXPECT_TRUE(runTask(readTerminalUntil(channel->receive(), {}, 30000)).ended);
    EXPECT_EQ(channel->terminalCloseReason(), TerminalCloseReason::remoteExit);
    runTask(channel->close());
    EXPECT_EQ(channel->terminalCloseReason(), TerminalCloseReason::remoteExit);
    runTask(connection->close());
}

TEST_F(InProcessTerminalChannelIntegration, ChannelDroppedWithoutCloseEndsItsStreamOnly) {
    const auto connection = connect(server.port());
    auto channel = runTask(connection->openTerminal(80, 24));
    const auto stream = channel->receive();
    // The quotes keep the typed line's echo from matching what the shell prints.
    runTask(channel->send("echo drop''ped-$$-p''id\n"));
    const QString shown = runTask(readTerminalUntil(stream, "-pid", 30000)).text;
    static const QRegularExpression pidPattern(QStringLiteral("dropped-(\\d+)-pid"));
    const QString shellPid = pidPattern.match(shown).captured(1);
    ASSERT_FALSE(shellPid.isEmpty()) << shown.toStdString();

    channel.reset();
    EXPECT_TRUE(runTask(readTerminalUntil(stream, {}, 15000)).ended);
    // The shell is gone on the server too (sshd may take a moment to end it).
    const QString probe = QStringLiteral("for i in $(seq 100); do kill -0 %1 2>/dev/null || "
                                         "{ echo gone; exit 0; }; sleep 0.1; done; echo alive")
                              .arg(shellPid);
    EXPECT_EQ(runTask(connection->runCommand(probe)).trimmed(), QStringLiteral("gone"));
    runTask(connection->close());
}

// Keys and a resize typed while the session's worker is busy, behind a slow job (as sampling
// commands and probes queue up), reach the shell before that job runs and in the order typed.
// The slow job holds the session until the shell has logged every key, so had it run first it
// would have seen none. The shell logs the terminal's size with each key.
TEST_F(InProcessTerminalChannelIntegration, TypingOvertakesQueuedJobsInTheOrderTyped) {
    const auto connection = connect(server.port());
    const auto channel = runTask(connection->openTerminal(80, 24));
    const QString log = server.keyUserHome() + QStringLiteral("/keys.log");
    runTask(channel->send("stty -echo; echo rea''dy; while IFS= read -r -n1 key; do "
                          "echo \"$key $(stty size)\" >> ~/keys.log; done\n"));
    EXPECT_TRUE(
        runTask(readTerminalUntil(channel->receive(), "ready", 30000)).text.contains("ready"));

    const auto& worker = connection->worker();
    std::promise<void> release;
    worker->post([busy = release.get_future().share()](ssh_session) { busy.wait(); });
    auto slow = worker->run([log](ssh_session) {
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        while (seen.count('\n') < 3 && clock.elapsed() < 20000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QFile file(log);
            seen = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return seen;
    });
    auto first = channel->send("a");
    auto resizing = channel->resize(100, 30);
    auto second = channel->send("b");
    auto third = channel->send("c");
    release.set_value();

    const QList<QByteArray> lines = runTask(std::move(slow)).split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("a ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(), "b 30 100");
    EXPECT_EQ(lines[2].toStdString(), "c 30 100");
    for (auto* typing : {&first, &resizing, &second, &third})
        runTask(std::move(*typing));
    runTask(connection->close());
}

// A key's echo is read before a command queued on the session ahead of the key: after the write
// the reader waits for the echo although the command waits too. The shell prints each key it
// reads and nothing else, so what the stream holds when the command runs is the echo. The wait is
// short by design, and a busy machine's shell may answer later than it: a few keys give the echo
// its chance, where without the wait the command runs before any echo could come.
TEST_F(InProcessTerminalChannelIntegration, AKeysEchoIsReadBeforeTheCommandsQueuedBeforeIt) {
    const auto connection = connect(server.port());
    const auto channel = runTask(connection->openTerminal(80, 24));
    runTask(channel->send("stty -echo; printf rea''dy; while IFS= read -r -n1 key; do "
                          "printf '<%s>' \"$key\"; done\n"));
    const auto stream = channel->receive();
    EXPECT_TRUE(runTask(readTerminalUntil(stream, "ready", 30000)).text.contains("ready"));

    const auto& worker = connection->worker();
    QList<std::size_t> heldAtTheCommand;
    for (const QByteArray key : {"a", "b", "c", "d", "e"}) {
        std::promise<void> release;
        worker->post([busy = release.get_future().share()](ssh_session) { busy.wait(); });
        auto command = worker->run([stream](ssh_session) { return stream->bufferedChunkCount(); });
        auto typing = channel->send(key);
        release.set_value();

        heldAtTheCommand << runTask(std::move(command));
        runTask(std::move(typing));
        const QByteArray echo = "<" + key + ">";
        ASSERT_EQ(runTask(readTerminalUntil(stream, echo, 30000)).text.toStdString(),
                  echo.toStdString());
        if (heldAtTheCommand.last() == 1)
            break;
    }
    EXPECT_EQ(heldAtTheCommand.last(), 1U)
        << "no echo was read before the command, chunks held for each key: "
        << ::testing::PrintToString(std::vector(heldAtTheCommand.cbegin(), heldAtTheCommand.cend()));
    runTask(connection->close());
}

// A key is written while a command waits for the server to start it: the link gone silent holds
// the command's start, and the key must not wait behind it. The command fails once the session's
// time-out has passed, as a blocking start would, not at its own far longer one.
TEST_F(InProcessTerminalChannelIntegration, TypingIsServedWhileACommandAwaitsTheServer) {
    FreezableTcpRelay relay(server.host(), server.port());
    const auto connection = connect(relay.port());
    const auto channel = runTask(connection->openTerminal(80, 24));
    relay.freeze();
    QElapsedTimer clock;
    clock.start();
    auto command = connection->runCommand(QStringLiteral("true"));
    // Lets the command's request reach the silent link.
    runEventsFor(300);

    const int sessionTimeoutMs = InProcessSSHConnection::connectTimeoutSeconds * 1000;
    auto typing = channel->send("x");
    EXPECT_TRUE(waitUntil([&] { return typing.isReady(); }, sessionTimeoutMs / 2));
    EXPECT_FALSE(command.isReady());
    EXPECT_THROW(runTask(std::move(command)), SSHError);
    EXPECT_LT(clock.elapsed(), 3 * sessionTimeoutMs);
    runTask(std::move(typing));
    connection->worker()->abandonLink();
    runTask(connection->close());
}

// Closing the connection frees every channel of its session while readers, a command and a
// keystroke are queued for them; none of them may touch a freed channel afterwards.
TEST_F(InProcessTerminalChannelIntegration, ClosingTheConnectionEndsBusyChannelsAndCommands) {
    const auto connection = connect(server.port());
    std::vector<std::shared_ptr<SSHTerminalChannel>> channels;
    for (int i = 0; i < 3; ++i) {
        channels.push_back(runTask(connection->openTerminal(80, 24)));
        runTask(channels.back()->send("while :; do echo bu''sy; done\n"));
    }
    for (const auto& channel : channels)
        EXPECT_TRUE(
            runTask(readTerminalUntil(channel->receive(), "busy", 30000)).text.contains("busy"));
    auto command = connection->runCommand(QStringLiteral("sleep 30"));
    auto typing = channels.front()->send("x");

    runTask(connection->close());
    for (const auto& channel : channels)
        EXPECT_TRUE(runTask(readTerminalUntil(channel->receive(), {}, 15000)).ended);
    EXPECT_THROW(runTask(std::move(command)), SSHError);
    try {
        runTask(std::move(typing));
    } catch (const SSHError&) {
        // Either way: sent before the close, or refused after it.
    }
    EXPECT_THROW(runTask(channels[1]->send("y")), SSHError);
    EXPECT_THROW(runTask(channels[1]->resize(100, 30)), SSHError);
    runTask(channels[1]->close());
    channels.clear();
    EXPECT_THROW(runTask(connection->runCommand(QStringLiteral("true"))), SSHError);
}

// Channels opened, read, closed and dropped in quick turns beside a running command.
TEST_F(InProcessTerminalChannelIntegration, ChannelsEndingMidReadLeaveTheSessionWorking) {
    const auto connection = connect(server.port());
    auto command = connection->runCommand(QStringLiteral("sleep 1; echo do''ne"));
    for (int round = 0; round < 8; ++round) {
        auto closed = openWhenTheServerHasRoom(connection);
        auto dropped = openWhenTheServerHasRoom(connection);
        auto first = closed->send("yes | head -c 100000\n");
        auto second = dropped->send("yes | head -c 100000\n");
        auto closing = closed->close();
        dropped.reset();
        runTask(std::move(closing));
        EXPECT_TRUE(runTask(readTerminalUntil(closed->receive(), {}, 15000)).ended);
        for (auto* sending : {&first, &second}) {
            try {
                runTask(std::move(*sending));
            } catch (const SSHError&) {
                // Refused once its channel had ended.
            }
        }
    }
    EXPECT_EQ(runTask(std::move(command)).trimmed(), QStringLiteral("done"));
    runTask(connection->close());
}
