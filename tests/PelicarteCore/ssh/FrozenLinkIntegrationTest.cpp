#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/InProcessTerminalChannel.h"

#include "support/FreezableTcpRelay.h"
#include "support/RunTask.h"
#include "support/SshServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::FreezableTcpRelay;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;

namespace {

// Reads until the text contains `wanted`, or with an empty `wanted` until the stream ends; a
// guard ends the stream with an error after timeoutMs.
QCoro::Task<QByteArray> readUntil(std::shared_ptr<TerminalChunkStream> stream, QByteArray wanted,
                                  int timeoutMs) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [stream] {
        stream->finish(std::make_exception_ptr(std::runtime_error("timed out reading")));
    });
    guard.start(timeoutMs);
    QByteArray text;
    while (wanted.isEmpty() || !text.contains(wanted)) {
        auto nextChunk = stream->next();
        const auto chunk = co_await std::move(nextChunk);
        if (!chunk)
            break;
        text += *chunk;
    }
    co_return text;
}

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
    const QByteArray echoed = runTask(readUntil(stream, "through-42", 60000));
    ASSERT_TRUE(echoed.contains("through-42")) << "the relay forwards: " << echoed.toStdString();

    relay.freeze();
    const QDateTime frozenAt = QDateTime::currentDateTimeUtc();
    runTask(readUntil(stream, {}, 90000));
    const QDateTime endedAt = QDateTime::currentDateTimeUtc();

    EXPECT_EQ(channel->terminalCloseReason(), TerminalCloseReason::networkDrop);
    // Bytes already past the relay may still land after the freeze; the bound runs from the last.
    const QDateTime lastInbound = channel->lastInboundAt();
    EXPECT_GE(lastInbound.msecsTo(endedAt), qint64(boundSeconds * 1000))
        << "declared dead before the silence and both probe time-outs had passed";
    EXPECT_TRUE(logHoldsDeclaredDead(frozenAt));
}
