/*
 * Runs commands, uploads and terminals on channels the pool assigns, which may belong to another
 * connection than the lease's own. Commands and uploads go through inTurn, terminals through
 * terminalInTurn; both rely on onAChannel, which takes a channel, starts the work under watched
 * and places it again after a refusal. The channel goes back when the command ends or the
 * terminal's holder lets it go. The lease is counted apart from its channels, so ending it does
 * not break off work under way. Once the pool has gone, work runs uncounted on the lease's own
 * connection.
 */
#include "PelicarteCore/ssh/SharedSSHConnectionLease.h"

#include "PelicarteCore/ssh/LeasedTerminalChannel.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QCoro/QCoroTimer>

#include <type_traits>
#include <utility>

namespace pelicarte {

namespace {

// A link that no longer answers; other failures belong to the command or the file.
bool showsLinkGone(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SSHError& error) {
        return error.kind() == SSHError::Kind::unreachable;
    } catch (...) {
        return false;
    }
}

} // namespace

// Expects an entry whose opening is over: connectionOf gives null before that, and m_connection is
// used later without a check. The pool has already counted the lease.
SharedSSHConnectionLease::SharedSSHConnectionLease(
    std::weak_ptr<SharedSSHConnections> pool, std::shared_ptr<SharedSSHConnections::Entry> entry)
    : m_pool(std::move(pool)), m_entry(std::move(entry)),
      m_connection(SharedSSHConnections::connectionOf(*m_entry)) {}

SharedSSHConnectionLease::~SharedSSHConnectionLease() {
    end();
}

void SharedSSHConnectionLease::end() {
    // Both doClose and the destructor come here; the exchange lets just the first of them lower
    // the count.
    if (!m_ended.exchange(true))
        SharedSSHConnections::releaseLease(m_pool, m_entry);
}

// Even a failure that belongs to the command retires the entry when its connection says it can
// carry no more work. That entry is the one the work ran on, not necessarily the lease's own.
void SharedSSHConnectionLease::noteFailure(const std::exception_ptr& failure,
                                           const std::shared_ptr<Entry>& on) {
    if (!showsLinkGone(failure) && SharedSSHConnections::connectionOf(*on)->canCarryWork())
        return;
    if (const auto pool = m_pool.lock())
        pool->retire(on);
}

// Passes the result or failure through and records what it tells about the connection. A command
// that fails still marks the entry as carried; only a refused channel does not, and refused()
// later reads that mark.
template <typename T>
QCoro::Task<T> SharedSSHConnectionLease::watched(QCoro::Task<T> work, std::shared_ptr<Entry> on) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            SharedSSHConnections::noteCarried(*on);
            co_return;
        } else {
            T value = co_await std::move(work);
            SharedSSHConnections::noteCarried(*on);
            co_return value;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!SSHConnection::isChannelRefusal(failure))
        SharedSSHConnections::noteCarried(*on);
    noteFailure(failure, on);
    std::rethrow_exception(failure);
}

template <typename T>
QCoro::Task<T> SharedSSHConnectionLease::onAChannel(SharedSSHConnections::Use use, Start<T> start,
                                                    std::shared_ptr<Entry>& on) {
    const auto pool = m_pool.lock();
    // Without a pool there is no count to keep: `on` stays null, which tells the callers to give
    // nothing back.
    if (!pool) {
        auto working = watched(start(m_connection), m_entry);
        co_return co_await std::move(working);
    }
    for (int placings = 1;; ++placings) {
        auto acquiring = pool->acquireChannel(m_entry, use);
        on = co_await std::move(acquiring);
        std::exception_ptr failure;
        try {
            auto working = watched(start(SharedSSHConnections::connectionOf(*on)), on);
            co_return co_await std::move(working);
        } catch (...) {
            // Kept for after the handler, since co_await is not allowed inside a catch block.
            failure = std::current_exception();
        }
        using AfterRefusal = SharedSSHConnections::AfterRefusal;
        // Has to come before releaseChannel: refused() expects this channel to be counted still,
        // and reads when the last one ended, which the release sets to now.
        const AfterRefusal next = SSHConnection::isChannelRefusal(failure) && placings < maxPlacings
                                      ? pool->refused(on, placings == 1)
                                      : AfterRefusal::fail;
        // Clearing `on` keeps the caller from giving the same channel back a second time.
        SharedSSHConnections::releaseChannel(m_pool, std::exchange(on, nullptr), use);
        if (next == AfterRefusal::fail)
            std::rethrow_exception(failure);
        if (next == AfterRefusal::placeAgainSoon)
            co_await QCoro::sleepFor(SharedSSHConnections::refusalPause);
    }
}

template <typename T> QCoro::Task<T> SharedSSHConnectionLease::inTurn(Start<T> start) {
    constexpr auto use = SharedSSHConnections::Use::command;
    // Gives the channel back when the coroutine's frame ends. After a failure onAChannel has
    // already emptied `entry`, so nothing is given twice.
    struct Turn {
        std::weak_ptr<SharedSSHConnections> pool;
        std::shared_ptr<Entry> entry;
        ~Turn() {
            if (entry)
                SharedSSHConnections::releaseChannel(pool, entry, use);
        }
    } turn{m_pool, nullptr};
    auto working = onAChannel(use, std::move(start), turn.entry);
    co_return co_await std::move(working);
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::terminalInTurn(Start<std::shared_ptr<SSHTerminalChannel>> start) {
    constexpr auto use = SharedSSHConnections::Use::terminal;
    std::shared_ptr<Entry> on;
    auto opening = onAChannel(use, std::move(start), on);
    std::shared_ptr<SSHTerminalChannel> channel = co_await std::move(opening);
    if (!on)
        co_return channel;
    // The callback takes over the release, so the channel stays counted after this coroutine and
    // even the lease have ended. It keeps the entry alive, whose lock the release needs with or
    // without a pool.
    co_return LeasedTerminalChannel::holdingChannel(std::move(channel), [pool = m_pool, on] {
        SharedSSHConnections::releaseChannel(pool, on, use);
    });
}

std::optional<QString> SharedSSHConnectionLease::reportedEndpointKey() const {
    return m_connection->endpointKey();
}

// Speaks for the lease's own connection, although work may be placed on another.
bool SharedSSHConnectionLease::isUsable() const {
    return m_connection->canCarryWork();
}

QCoro::Task<QString> SharedSSHConnectionLease::doRunCommand(QString command,
                                                            CancellationToken cancellation) {
    // The lambda may be called once per placing, so it keeps its own copies of the arguments and
    // hands out fresh ones each time.
    return inTurn<QString>([command, cancellation](const std::shared_ptr<SSHConnection>& on) {
        return on->doRunCommand(command, cancellation);
    });
}

QCoro::Task<QString>
SharedSSHConnectionLease::doRunCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                        CancellationToken cancellation) {
    return inTurn<QString>(
        [command, maxOutputBytes, cancellation](const std::shared_ptr<SSHConnection>& on) {
            return on->doRunCommandWithOutputCeiling(command, maxOutputBytes, cancellation);
        });
}

QCoro::Task<void> SharedSSHConnectionLease::doStreamCommandOutput(QString command,
                                                                  qint64 maxOutputBytes,
                                                                  OutputPieces take,
                                                                  CancellationToken cancellation) {
    return inTurn<void>(
        [command, maxOutputBytes, take, cancellation](const std::shared_ptr<SSHConnection>& on) {
            return on->doStreamCommandOutput(command, maxOutputBytes, take, cancellation);
        });
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::doOpenTerminal(int initialColumns, int initialRows) {
    return terminalInTurn([initialColumns, initialRows](const std::shared_ptr<SSHConnection>& on) {
        return on->doOpenTerminal(initialColumns, initialRows);
    });
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::openTerminalControllingFailureMessage(
    int initialColumns, int initialRows, bool suppressInitialFailureMessage) {
    return terminalInTurn([initialColumns, initialRows, suppressInitialFailureMessage](
                              const std::shared_ptr<SSHConnection>& on) {
        return on->openTerminal(initialColumns, initialRows, suppressInitialFailureMessage);
    });
}

QCoro::Task<void> SharedSSHConnectionLease::doClose() {
    end();
    co_return;
}

QCoro::Task<void> SharedSSHConnectionLease::doUploadFile(QString localPath, QString remotePath) {
    return inTurn<void>([localPath, remotePath](const std::shared_ptr<SSHConnection>& on) {
        return on->doUploadFile(localPath, remotePath);
    });
}

} // namespace pelicarte
