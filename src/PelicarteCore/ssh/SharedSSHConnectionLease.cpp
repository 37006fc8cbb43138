#include "PelicarteCore/ssh/SharedSSHConnectionLease.h"

#include "PelicarteCore/ssh/LeasedTerminalChannel.h"
#include "PelicarteCore/ssh/SSHError.h"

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

SharedSSHConnectionLease::SharedSSHConnectionLease(
    std::weak_ptr<SharedSSHConnections> pool, std::shared_ptr<SharedSSHConnections::Entry> entry)
    : m_pool(std::move(pool)), m_entry(std::move(entry)),
      m_connection(SharedSSHConnections::connectionOf(*m_entry)) {}

SharedSSHConnectionLease::~SharedSSHConnectionLease() {
    end();
}

void SharedSSHConnectionLease::end() {
    if (!m_ended.exchange(true))
        SharedSSHConnections::releaseLease(m_pool, m_entry);
}

void SharedSSHConnectionLease::noteFailure(const std::exception_ptr& failure,
                                           const std::shared_ptr<Entry>& on) {
    if (!showsLinkGone(failure) && SharedSSHConnections::connectionOf(*on)->canCarryWork())
        return;
    if (const auto pool = m_pool.lock())
        pool->retire(on);
}

template <typename T>
QCoro::Task<T> SharedSSHConnectionLease::watched(QCoro::Task<T> work, std::shared_ptr<Entry> on) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            co_return;
        } else {
            co_return co_await std::move(work);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    noteFailure(failure, on);
    std::rethrow_exception(failure);
}

template <typename T> QCoro::Task<T> SharedSSHConnectionLease::inTurn(Start<T> start) {
    const auto pool = m_pool.lock();
    if (!pool) {
        auto working = watched(start(m_connection), m_entry);
        co_return co_await std::move(working);
    }
    auto acquiring = pool->acquireChannel(m_entry, SharedSSHConnections::Use::command);
    const std::shared_ptr<Entry> on = co_await std::move(acquiring);
    struct Turn {
        std::weak_ptr<SharedSSHConnections> pool;
        std::shared_ptr<Entry> entry;
        ~Turn() {
            SharedSSHConnections::releaseChannel(pool, entry, SharedSSHConnections::Use::command);
        }
    } const turn{m_pool, on};
    auto working = watched(start(SharedSSHConnections::connectionOf(*on)), on);
    co_return co_await std::move(working);
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::terminalInTurn(Start<std::shared_ptr<SSHTerminalChannel>> start) {
    const auto pool = m_pool.lock();
    if (!pool) {
        auto opening = watched(start(m_connection), m_entry);
        co_return co_await std::move(opening);
    }
    constexpr auto use = SharedSSHConnections::Use::terminal;
    auto acquiring = pool->acquireChannel(m_entry, use);
    const std::shared_ptr<Entry> on = co_await std::move(acquiring);
    std::shared_ptr<SSHTerminalChannel> channel;
    try {
        auto opening = watched(start(SharedSSHConnections::connectionOf(*on)), on);
        channel = co_await std::move(opening);
    } catch (...) {
        SharedSSHConnections::releaseChannel(m_pool, on, use);
        throw;
    }
    co_return LeasedTerminalChannel::holdingChannel(std::move(channel), [pool = m_pool, on] {
        SharedSSHConnections::releaseChannel(pool, on, use);
    });
}

std::optional<QString> SharedSSHConnectionLease::reportedEndpointKey() const {
    return m_connection->endpointKey();
}

bool SharedSSHConnectionLease::isUsable() const {
    return m_connection->canCarryWork();
}

QCoro::Task<QString> SharedSSHConnectionLease::doRunCommand(QString command,
                                                            CancellationToken cancellation) {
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
