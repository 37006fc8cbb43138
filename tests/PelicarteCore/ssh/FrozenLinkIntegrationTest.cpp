#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/InProcessTerminalChannel.h"

#include "support/FreezableTcpRelay.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/TerminalReading.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelicarte;
using pelicarte::testing::FreezableTcpRelay;
using pelicarte::testing::readTerminalUntil;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;

namespace {

bool logHoldsDeclaredDead(const QDateTime& since) {
    const auto entries = DiagnosticLog::shared().snapshot();
    return std::any_of(entries.begin(), entries.end(), [&](const DiagnosticEntry& entry) {
        return entry.timestamp >= since && entry.message.startsWith("Terminal link to ") &&
               entry.message.contains(" declared dead — ");
    });
}

} // namespace

TEST(FrozenLinkIntegration, SilentLinkIsDeclaredDeadAfterTheBound) {
    SshServer server;
    server.start();
    FreezableTcpRelay relay(server.host(), server.port());
    const SSHConnectionParameters login{
        server.host(), relay.port(), server.keyUser(),
        SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
        std::nullopt};
    const auto connection =
        runTask(InProcessSSHConnection::open(login, std::make_shared<InMemoryKnownHostsStore>()));

    // Generous against a loaded machine: a live probe that is merely slow must not count.
    const ChannelLivenessPolicy liveness{12, 6, 2, 0.5};
    const double boundSeconds = liveness.silenceBeforeProbeSeconds +
                                liveness.failuresBeforeDead * liveness.probeTimeoutSeconds;
    const auto channel = std::dynamic_pointer_cast<InProcessTerminalChannel>(
        runTask(InProcessTerminalChannel::openWatched(connection, 80, 24, liveness)));
    ASSERT_TRUE(channel);
    const auto stream = channel->receive();

    runTask(channel->send("echo through-$((6*7))\n"));
    const QByteArray echoed = runTask(readTerminalUntil(stream, "through-42", 60000)).text;
    ASSERT_TRUE(echoed.contains("through-42")) << "the relay forwards: " << echoed.toStdString();

    relay.freeze();
    const QDateTime frozenAt = QDateTime::currentDateTimeUtc();
    runTask(readTerminalUntil(stream, {}, 90000));
    const QDateTime endedAt = QDateTime::currentDateTimeUtc();

    EXPECT_EQ(channel->terminalCloseReason(), TerminalCloseReason::networkDrop);
    // Bytes already past the relay may still land after the freeze; the bound runs from the last.
    const QDateTime lastInbound = channel->lastInboundAt();
    EXPECT_GE(lastInbound.msecsTo(endedAt), qint64(boundSeconds * 1000))
        << "declared dead before the silence and both probe time-outs had passed";
    EXPECT_TRUE(logHoldsDeclaredDead(frozenAt));
    // The probe blocked on the silent link and the disconnect queued behind it end with the link
    // at once, not at the library's own time-out: nothing is left waiting for the process's end.
    EXPECT_TRUE(TaskHandle::stopAll(std::chrono::seconds(1)));
}
