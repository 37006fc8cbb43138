#include "PelicarteCore/ssh/SharedSSHConnectionLease.h"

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
    std::weak_ptr<SharedSSHConnections> pool, std::shared_ptr<SharedSSHConnections::Entry> entry,
    std::shared_ptr<SSHConnection> connection)
    : m_pool(std::move(pool)), m_entry(std::move(entry)), m_connection(std::move(connection)) {}

SharedSSHConnectionLease::~SharedSSHConnectionLease() {
    end();
}

void SharedSSHConnectionLease::end() {
    if (m_ended.exchange(true))
        return;
    if (const auto pool = m_pool.lock())
        pool->release(m_entry);
    else
        SharedSSHConnections::releaseAfterPool(m_entry);
}

void SharedSSHConnectionLease::noteFailure(const std::exception_ptr& failure) {
    if (!showsLinkGone(failure) && m_connection->canCarryWork())
        return;
    if (const auto pool = m_pool.lock())
        pool->retire(m_entry);
}

template <typename T> QCoro::Task<T> SharedSSHConnectionLease::watched(QCoro::Task<T> work) {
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
    noteFailure(failure);
    std::rethrow_exception(failure);
}

template <typename T>
QCoro::Task<T> SharedSSHConnectionLease::inTurn(std::function<QCoro::Task<T>()> start) {
    const auto pool = m_pool.lock();
    if (!pool) {
        auto working = watched(start());
        co_return co_await std::move(working);
    }
    auto acquiring = pool->acquireChannel(m_entry);
    co_await std::move(acquiring);
    struct Turn {
        std::shared_ptr<SharedSSHConnections> pool;
        std::shared_ptr<SharedSSHConnections::Entry> entry;
        ~Turn() { pool->releaseChannel(entry); }
    } const turn{pool, m_entry};
    auto working = watched(start());
    co_return co_await std::move(working);
}

std::optional<QString> SharedSSHConnectionLease::reportedEndpointKey() const {
    return m_connection->endpointKey();
}

bool SharedSSHConnectionLease::isUsable() const {
    return m_connection->canCarryWork();
}

QCoro::Task<QString> SharedSSHConnectionLease::doRunCommand(QString command,
                                                            CancellationToken cancellation) {
    return inTurn<QString>([this, command, cancellation] {
        return m_connection->doRunCommand(command, cancellation);
    });
}

QCoro::Task<QString>
SharedSSHConnectionLease::doRunCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                        CancellationToken cancellation) {
    return inTurn<QString>([this, command, maxOutputBytes, cancellation] {
        return m_connection->doRunCommandWithOutputCeiling(command, maxOutputBytes, cancellation);
    });
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::doOpenTerminal(int initialColumns, int initialRows) {
    return watched(m_connection->doOpenTerminal(initialColumns, initialRows));
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
SharedSSHConnectionLease::openTerminalControllingFailureMessage(
    int initialColumns, int initialRows, bool suppressInitialFailureMessage) {
    return watched(
        m_connection->openTerminal(initialColumns, initialRows, suppressInitialFailureMessage));
}

QCoro::Task<void> SharedSSHConnectionLease::doClose() {
    end();
    co_return;
}

QCoro::Task<void> SharedSSHConnectionLease::doUploadFile(QString localPath, QString remotePath) {
    return inTurn<void>([this, localPath, remotePath] {
        return m_connection->doUploadFile(localPath, remotePath);
    });
}

} // namespace pelicarte
