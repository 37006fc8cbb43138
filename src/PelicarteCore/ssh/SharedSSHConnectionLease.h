#pragma once

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// One operation's use of a server's shared connection: its work goes to the connection, its
// close ends the lease only (so does its release unclosed). A failure that shows the connection
// gone retires the connection, so that the next need opens a new one.
class SharedSSHConnectionLease final : public SSHConnection,
                                       public SSHConnectionEndpointReporting,
                                       public SSHConnectionHealthReporting,
                                       public SSHConnectionTerminalFailureMessageControlling {
public:
    SharedSSHConnectionLease(std::weak_ptr<SharedSSHConnections> pool,
                             std::shared_ptr<SharedSSHConnections::Entry> entry,
                             std::shared_ptr<SSHConnection> connection);
    ~SharedSSHConnectionLease() override;
    SharedSSHConnectionLease(const SharedSSHConnectionLease&) = delete;
    SharedSSHConnectionLease& operator=(const SharedSSHConnectionLease&) = delete;

    std::optional<QString> reportedEndpointKey() const override;
    // The connection's.
    bool isUsable() const override;
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    openTerminalControllingFailureMessage(int initialColumns, int initialRows,
                                          bool suppressInitialFailureMessage) override;

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override;
    QCoro::Task<QString> doRunCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                       CancellationToken cancellation) override;
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int initialColumns,
                                                                    int initialRows) override;
    QCoro::Task<void> doClose() override;
    QCoro::Task<void> doUploadFile(QString localPath, QString remotePath) override;

private:
    // Starts the work once the connection has a channel free for it.
    template <typename T> QCoro::Task<T> inTurn(std::function<QCoro::Task<T>()> start);
    template <typename T> QCoro::Task<T> watched(QCoro::Task<T> work);
    void noteFailure(const std::exception_ptr& failure);
    void end();

    const std::weak_ptr<SharedSSHConnections> m_pool;
    const std::shared_ptr<SharedSSHConnections::Entry> m_entry;
    const std::shared_ptr<SSHConnection> m_connection;
    std::atomic<bool> m_ended = false;
};

} // namespace pelicarte
