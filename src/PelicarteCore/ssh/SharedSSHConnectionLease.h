#pragma once

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SharedSSHConnections.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// One operation's use of a server's shared connections: each command, upload and terminal takes a
// channel of one of them (its own connection when it has room), its close ends the lease only (so
// does its release unclosed). A failure that shows a connection gone retires that connection, so
// that the next need opens a new one.
class SharedSSHConnectionLease final : public SSHConnection,
                                       public SSHConnectionEndpointReporting,
                                       public SSHConnectionHealthReporting,
                                       public SSHConnectionTerminalFailureMessageControlling {
public:
    SharedSSHConnectionLease(std::weak_ptr<SharedSSHConnections> pool,
                             std::shared_ptr<SharedSSHConnections::Entry> entry);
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
    QCoro::Task<void> doStreamCommandOutput(QString command, qint64 maxOutputBytes,
                                            OutputPieces take,
                                            CancellationToken cancellation) override;
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int initialColumns,
                                                                    int initialRows) override;
    QCoro::Task<void> doClose() override;
    QCoro::Task<void> doUploadFile(QString localPath, QString remotePath) override;

private:
    using Entry = SharedSSHConnections::Entry;
    template <typename T>
    using Start = std::function<QCoro::Task<T>(const std::shared_ptr<SSHConnection>&)>;

    // How often one piece of work is placed on a channel the server refuses before it fails.
    static constexpr int maxPlacings = SharedSSHConnections::maxConnectionsPerServer + 2;

    // Runs the work on a channel of one of the server's connections, placing it again where the
    // server refused the channel; on success the channel stays taken on `on` for the caller to give
    // back (none once the pool has gone).
    template <typename T>
    QCoro::Task<T> onAChannel(SharedSSHConnections::Use use, Start<T> start,
                              std::shared_ptr<Entry>& on);
    // Starts the command or upload once one of the connections has a channel free for it.
    template <typename T> QCoro::Task<T> inTurn(Start<T> start);
    // The terminal keeps its channel until it closes.
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    terminalInTurn(Start<std::shared_ptr<SSHTerminalChannel>> start);
    template <typename T> QCoro::Task<T> watched(QCoro::Task<T> work, std::shared_ptr<Entry> on);
    void noteFailure(const std::exception_ptr& failure, const std::shared_ptr<Entry>& on);
    void end();

    const std::weak_ptr<SharedSSHConnections> m_pool;
    const std::shared_ptr<Entry> m_entry;
    const std::shared_ptr<SSHConnection> m_connection;
    std::atomic<bool> m_ended = false;
};

} // namespace pelicarte
