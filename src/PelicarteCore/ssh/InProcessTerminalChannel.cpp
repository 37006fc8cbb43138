#include "PelicarteCore/ssh/InProcessTerminalChannel.h"

#include "PelicarteCore/channel/ChannelLivenessWatchdog.h"
#include "PelicarteCore/channel/HeavyTransferRegistry.h"
#include "PelicarteCore/channel/TerminalInboundStreamPolicy.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/ChannelStreamsRead.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/SessionChannelStart.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace pelicarte {

// The session channel of a PTY; its libssh calls are the session worker's (runHereIfIdle's
// included).
struct InProcessTerminalChannel::Pty {
    std::shared_ptr<ssh_channel_struct> channel;
    // Asks the reader to stop at its next step; set from any thread.
    std::atomic<bool> stopping = false;
    // Until when the reader waits for the output of the last write or resize; a worker's job's.
    std::chrono::steady_clock::time_point outputAwaitedUntil;
};

// What the channel and its reader share; the reader never holds the channel object itself.
struct InProcessTerminalChannel::State {
    State(QString hostName, int portNumber)
        : host(std::move(hostName)), port(portNumber),
          stream(
              std::make_shared<TerminalChunkStream>(TerminalInboundStreamPolicy::bufferCapChunks)) {
    }

    void recordReasonLocked(TerminalCloseReason reason) {
        if (!closeReason)
            closeReason = reason;
    }

    const QString host;
    const int port;
    const std::shared_ptr<TerminalChunkStream> stream;
    mutable std::mutex lock;
    std::shared_ptr<Pty> hooks;
    bool closed = false;
    std::optional<TerminalCloseReason> closeReason;
    QDateTime lastInboundAt = QDateTime::currentDateTimeUtc();
    ScreenDrawAccumulator screenDrawAccumulator;
};

namespace {

using Pty = InProcessTerminalChannel::Pty;
using State = InProcessTerminalChannel::State;

// The most that a write makes from its caller's thread, when the worker idles: a keystroke's
// bytes, never a paste that could wait for the server's window.
constexpr qsizetype writeHereLimit = 64;

// How long the reader waits for the echo of a write or the redraw after a resize, ended only by
// more input: long enough for a round trip to a distant server, and all that a program that
// shows nothing for a key holds the session's other jobs.
constexpr std::chrono::milliseconds echoWait{50};

// Runs on the worker. Ends the session channel once; one a disconnect has freed is only dropped.
void endPty(Pty& pty) {
    if (const ssh_channel channel = SSHSessionWorker::live(pty.channel))
        ssh_channel_close(channel);
    pty.channel.reset();
}

// Runs on the worker: the PTY's session channel, or a channelClosed error once it has ended.
ssh_channel liveChannel(const Pty& pty) {
    const ssh_channel channel = SSHSessionWorker::live(pty.channel);
    if (!channel)
        throw SSHError::channelClosed();
    return channel;
}

// Runs on the worker after a write or resize: its reader's next step awaits what it brings.
void awaitEcho(Pty& pty) {
    pty.outputAwaitedUntil = std::chrono::steady_clock::now() + echoWait;
}

[[noreturn]] void throwSessionError(ssh_session session) {
    throw std::runtime_error(ssh_get_error(session));
}

// Runs as the worker's job: writes all of data to the PTY's channel.
void writeAll(Pty& pty, ssh_session session, const QByteArray& data) {
    const ssh_channel channel = liveChannel(pty);
    for (qsizetype offset = 0; offset < data.size();) {
        const int written = ssh_channel_write(channel, data.constData() + offset,
                                              static_cast<uint32_t>(data.size() - offset));
        if (written == SSH_ERROR)
            throwSessionError(session);
        offset += written;
    }
    awaitEcho(pty);
}

// Runs as the worker's job on the caller's thread: writes a keystroke that the server's window
// takes whole, so the write never waits; false, with nothing written, for any other.
bool writeWithoutWaiting(Pty& pty, ssh_session session, const QByteArray& data) {
    const ssh_channel channel = liveChannel(pty);
    if (data.size() > writeHereLimit || ssh_channel_window_size(channel) < uint32_t(data.size()))
        return false;
    writeAll(pty, session, data);
    return true;
}

void deliver(State& state, QByteArray bytes) {
    {
        const std::lock_guard guard(state.lock);
        state.lastInboundAt = QDateTime::currentDateTimeUtc();
        state.screenDrawAccumulator.ingest(bytes);
    }
    state.stream->push(std::move(bytes));
}

void endStream(State& state, TerminalCloseReason reason) {
    {
        const std::lock_guard guard(state.lock);
        state.recordReasonLocked(reason);
    }
    state.stream->finish();
}

// Runs on the worker: appends what has arrived of both streams without waiting; SSH_ERROR when
// the read failed.
int readAvailable(ssh_channel channel, QByteArray& bytes) {
    char buffer[16384];
    return readChannelStreams(
        [&](int stream) {
            return ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream);
        },
        [&](int count) {
            bytes.append(buffer, count);
            return true;
        });
}

// Runs on the worker: when nothing has arrived, sleeps until output or another job comes, or after
// input waits for its echo, reading what arrives. Returns what the last read returned.
int awaitOutput(SSHSessionWorker& worker, Pty& pty, ssh_session session, ssh_channel channel,
                QByteArray& bytes) {
    using Clock = std::chrono::steady_clock;
    const auto left = [&] {
        return std::chrono::ceil<std::chrono::milliseconds>(pty.outputAwaitedUntil - Clock::now());
    };
    if (left().count() <= 0) {
        worker.awaitActivityWhileIdle(session);
        return readAvailable(channel, bytes);
    }
    // Output of other channels wakes the wait too; it goes on until this channel's comes.
    int count = 0;
    while (bytes.isEmpty() && count != SSH_ERROR && !ssh_channel_is_eof(channel) &&
           left().count() > 0 &&
           worker.awaitActivity(session, left(), SSHSessionWorker::WakeOn::input))
        count = readAvailable(channel, bytes);
    return count;
}

// Runs on the worker: reads what has arrived (waiting a little when nothing has), then queues the
// next step, which follows input ahead of the other jobs.
void readStep(const std::weak_ptr<SSHSessionWorker>& worker, const std::shared_ptr<Pty>& pty,
              const std::shared_ptr<State>& state, ssh_session session) {
    if (pty->stopping || !pty->channel) {
        endPty(*pty);
        return;
    }
    const ssh_channel channel = SSHSessionWorker::live(pty->channel);
    if (!channel) {
        // The connection was closed under the channel.
        endStream(*state, TerminalCloseReason::cleanDetach);
        endPty(*pty);
        return;
    }
    QByteArray bytes;
    int count = readAvailable(channel, bytes);
    const auto alive = worker.lock();
    if (alive && bytes.isEmpty() && count != SSH_ERROR && !ssh_channel_is_eof(channel))
        count = awaitOutput(*alive, *pty, session, channel, bytes);
    if (!bytes.isEmpty()) {
        pty->outputAwaitedUntil = {};
        deliver(*state, std::move(bytes));
    }
    if (count == SSH_ERROR) {
        DiagnosticLog::shared().warning(
            QStringLiteral("terminal-channel"),
            QStringLiteral("Terminal stream ended with an error (treating as a network drop): ") +
                QString::fromUtf8(ssh_get_error(session)));
        endStream(*state, TerminalCloseReason::networkDrop);
        endPty(*pty);
        return;
    }
    if (ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel)) {
        endStream(*state, TerminalCloseReason::remoteExit);
        endPty(*pty);
        return;
    }
    if (alive)
        alive->post([worker, pty, state](ssh_session next) { readStep(worker, pty, state, next); },
                    SSHSessionWorker::JobKind::terminalReader);
}

QString describe(const std::exception& error) {
    if (const auto* ssh = dynamic_cast<const SSHError*>(&error))
        return ssh->textForm();
    return QString::fromUtf8(error.what());
}

QCoro::Task<ChannelLivenessPolicy::ProbeOutcome>
probeIfConnected(std::weak_ptr<InProcessSSHConnection> connection, double timeoutSeconds) {
    const auto alive = connection.lock();
    if (!alive)
        co_return ChannelLivenessPolicy::ProbeOutcome::failedButServerResponded;
    auto probing = InProcessTerminalChannel::runLivenessProbe(alive, timeoutSeconds);
    co_return co_await std::move(probing);
}

} // namespace

QCoro::Task<std::shared_ptr<InProcessTerminalChannel>>
InProcessTerminalChannel::open(std::shared_ptr<SSHSessionWorker> worker, int columns, int rows,
                               QString host, int port, double setupTimeoutSeconds) {
    // The session gets no environment: nothing local leaks to the server.
    auto setup = [worker, columns, rows](CancellationToken token) {
        return startSessionChannel(
            worker,
            {[columns, rows](ssh_channel channel) {
                 return ssh_channel_request_pty_size(channel, "xterm-256color", columns, rows);
             },
             [](ssh_channel channel) { return ssh_channel_request_shell(channel); }},
            std::chrono::steady_clock::time_point::max(), std::move(token));
    };
    std::shared_ptr<ssh_channel_struct> channel;
    std::optional<SSHError> failure;
    try {
        auto settingUp =
            InProcessSSHConnection::withCommandTimeout<std::shared_ptr<ssh_channel_struct>>(
                setupTimeoutSeconds, host, port, setup);
        channel = co_await std::move(settingUp);
    } catch (const SSHError& error) {
        const bool asItIs = error.kind() == SSHError::Kind::unreachable ||
                            SSHConnection::isChannelRefusal(std::current_exception());
        failure = asItIs ? error
                         : SSHError::other(QStringLiteral("Couldn't open the remote terminal: ") +
                                           describe(error));
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        failure = SSHError::other(QStringLiteral("Couldn't open the remote terminal: ") +
                                  describe(error));
    }
    if (failure)
        throw *failure;

    auto state = std::make_shared<State>(host, port);
    auto pty = std::make_shared<Pty>();
    pty->channel = std::move(channel);
    auto opened = std::make_shared<InProcessTerminalChannel>(Passkey(), worker, state, pty);
    worker->post([weakWorker = std::weak_ptr(worker), pty,
                  state](ssh_session session) { readStep(weakWorker, pty, state, session); },
                 SSHSessionWorker::JobKind::terminalReader);
    co_return opened;
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
InProcessTerminalChannel::openWatched(std::shared_ptr<InProcessSSHConnection> connection,
                                      int columns, int rows, ChannelLivenessPolicy liveness,
                                      double setupTimeoutSeconds) {
    const SSHConnectionParameters& parameters = connection->parameters();
    auto opening = open(connection->worker(), columns, rows, parameters.hostname, parameters.port,
                        setupTimeoutSeconds);
    auto channel = co_await std::move(opening);

    const std::weak_ptr<InProcessTerminalChannel> weakChannel = channel;
    const std::weak_ptr<InProcessSSHConnection> weakConnection = connection;
    const QString endpoint = connection->reportedEndpointKey().value_or(QString());
    ChannelLivenessWatchdog::Link link;
    link.host = parameters.hostname;
    link.port = parameters.port;
    link.lastInboundWhileWatched = [weakChannel, weakConnection]() -> std::optional<QDateTime> {
        const auto watched = weakChannel.lock();
        if (!watched || watched->isClosed() || weakConnection.expired())
            return std::nullopt;
        return watched->lastInboundAt();
    };
    link.heavyTransferInFlight = [endpoint] {
        return HeavyTransferRegistry::shared().isActive(endpoint);
    };
    link.probe = [weakConnection, timeout = liveness.probeTimeoutSeconds] {
        return probeIfConnected(weakConnection, timeout);
    };
    link.declareDead = [weakChannel, weakConnection] {
        if (const auto dead = weakChannel.lock())
            dead->markDead(TerminalCloseReason::networkDrop);
        if (const auto connectionToClose = weakConnection.lock()) {
            connectionToClose->worker()->abandonLink();
            connectionToClose->close(); // runs on; never throws
        }
    };
    ChannelLivenessWatchdog::run(std::make_shared<ChannelLivenessWatchdog>(liveness, link));
    co_return channel;
}

QCoro::Task<ChannelLivenessPolicy::ProbeOutcome>
InProcessTerminalChannel::runLivenessProbe(std::shared_ptr<InProcessSSHConnection> connection,
                                           double timeoutSeconds) {
    using Outcome = ChannelLivenessPolicy::ProbeOutcome;
    Outcome outcome = Outcome::succeeded;
    try {
        auto probing = InProcessSSHConnection::withCommandTimeout<QString>(
            timeoutSeconds, connection->parameters().hostname, connection->parameters().port,
            [connection](CancellationToken token) {
                return connection->runCommand(QStringLiteral("true"), std::move(token));
            });
        co_await std::move(probing);
    } catch (const SSHError& error) {
        outcome = error.kind() == SSHError::Kind::unreachable ? Outcome::timedOut
                                                              : Outcome::failedButServerResponded;
    } catch (...) {
        outcome = Outcome::failedButServerResponded;
    }
    co_return outcome;
}

InProcessTerminalChannel::InProcessTerminalChannel(Passkey,
                                                   std::shared_ptr<SSHSessionWorker> worker,
                                                   std::shared_ptr<State> state,
                                                   std::shared_ptr<Pty> pty)
    : m_worker(std::move(worker)), m_state(std::move(state)) {
    m_state->hooks = std::move(pty);
}

InProcessTerminalChannel::~InProcessTerminalChannel() {
    std::shared_ptr<Pty> pty;
    {
        const std::lock_guard guard(m_state->lock);
        m_state->closed = true;
        pty = std::move(m_state->hooks);
    }
    if (pty) {
        pty->stopping = true;
        m_worker->post([pty](ssh_session) { endPty(*pty); });
    }
    m_state->stream->finish();
}

std::shared_ptr<InProcessTerminalChannel::Pty>
InProcessTerminalChannel::end(TerminalCloseReason reason) {
    std::shared_ptr<Pty> pty;
    {
        const std::lock_guard guard(m_state->lock);
        if (m_state->closed)
            return nullptr;
        m_state->closed = true;
        m_state->recordReasonLocked(reason);
        pty = std::move(m_state->hooks);
    }
    if (pty)
        pty->stopping = true;
    m_state->stream->finish();
    return pty;
}

std::shared_ptr<InProcessTerminalChannel::Pty> InProcessTerminalChannel::livePty() const {
    const std::lock_guard guard(m_state->lock);
    if (m_state->closed || !m_state->hooks)
        throw SSHError::channelClosed();
    return m_state->hooks;
}

// Writes and resizes are input: they go ahead of the session's commands and reads, in the order
// they were made. Opening comes before either, and closing ends the channel for both before it
// queues its job behind them.
QCoro::Task<void> InProcessTerminalChannel::send(QByteArray data) {
    const auto pty = livePty();
    // A keystroke on an idle session goes out at once, not after the worker wakes to write it.
    if (m_worker->runHereIfIdle(
            [&](ssh_session session) { return writeWithoutWaiting(*pty, session, data); }))
        co_return;
    auto writing =
        m_worker->run([pty, data](ssh_session session) { writeAll(*pty, session, data); },
                      SSHSessionWorker::JobKind::input);
    co_await std::move(writing);
}

std::shared_ptr<TerminalChunkStream> InProcessTerminalChannel::receive() {
    return m_state->stream;
}

QCoro::Task<void> InProcessTerminalChannel::resize(int columns, int rows) {
    const auto pty = livePty();
    auto resizing = m_worker->run(
        [pty, columns, rows](ssh_session session) {
            if (ssh_channel_change_pty_size(liveChannel(*pty), columns, rows) == SSH_ERROR)
                throwSessionError(session);
            awaitEcho(*pty);
        },
        SSHSessionWorker::JobKind::input);
    co_await std::move(resizing);
}

QCoro::Task<void> InProcessTerminalChannel::close() {
    const auto pty = end(TerminalCloseReason::cleanDetach);
    if (!pty)
        co_return;
    try {
        auto ending = InProcessSSHConnection::withCommandTimeout<void>(
            closeWaitSeconds, m_state->host, m_state->port, [worker = m_worker, pty](auto) {
                return worker->run([pty](ssh_session) { endPty(*pty); });
            });
        co_await std::move(ending);
    } catch (...) {
        // Closing never fails; a session that does not answer is left to its connection.
    }
}

void InProcessTerminalChannel::markDead(TerminalCloseReason reason) {
    if (const auto pty = end(reason))
        m_worker->post([pty](ssh_session) { endPty(*pty); });
}

std::optional<TerminalCloseReason> InProcessTerminalChannel::closeReason() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->closeReason;
}

bool InProcessTerminalChannel::remoteScreenDidDraw() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->screenDrawAccumulator.drew();
}

QDateTime InProcessTerminalChannel::lastInboundAt() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->lastInboundAt;
}

bool InProcessTerminalChannel::isClosed() const {
    const std::lock_guard guard(m_state->lock);
    return m_state->closed;
}

} // namespace pelicarte
