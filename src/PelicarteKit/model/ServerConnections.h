#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ConnectionStateAttempt.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"
#include "PelicarteCore/presentation/SessionWriteOwnershipRegistry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStore;
class DeviceKeyFileStoring;
class DiagnosticLog;
class SecretStoring;
class KnownHostsStoring;
class ServerStoring;
class SSHConnection;
class SSHConnectionFactory;
class SSHConnectionFactoryProviding;
class SharedSSHConnections;
class StatusSampling;
class StorageNotices;
struct SavedServers;
struct SessionDirectory;

// Saved servers and their connections: the connection of one operation, the connection attempts
// and what they show per server, the auth breaker's pauses, the hidden servers and the pinned
// host keys.
class ServerConnections : public QObject {
    Q_OBJECT

public:
    // The work of other features that the servers and their connections set off.
    struct FollowUps {
        // Lists the server's sessions again: after a resume of its retries or a new host key.
        std::function<QCoro::Task<void>(QUuid serverId)> refreshSessions;
        // Forgets what other features hold for a deleted server.
        std::function<void(const QUuid& serverId)> forgetServer;
    };

    // The published values are the model's children. The functions are read at each use: the model
    // fills in the process's own after the service is built.
    struct Sources {
        QObject* model = nullptr;
        SessionDirectory* directory = nullptr;
        SavedServers* savedServers = nullptr;
        StorageNotices* storageNotices = nullptr;
        std::shared_ptr<ServerStoring> serverStore;
        std::shared_ptr<SecretStoring> secretStore;
        std::shared_ptr<KnownHostsStoring> knownHosts;
        std::function<DiagnosticLog&()> log;
        std::function<DefaultsStore&()> standardDefaults;
        std::function<std::unique_ptr<DeviceKeyFileStoring>()> deviceKeyFile;
        std::function<std::shared_ptr<SSHConnectionFactoryProviding>()> backgroundConnectionFactory;
        std::chrono::milliseconds connectionQuietSpell{};
        std::function<const StatusSampling&()> statusSampling;
        std::function<std::optional<QString>(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName)>
            sessionId;
    };

    ServerConnections(Sources sources, FollowUps followUps);
    ~ServerConnections() override;
    FollowUps& followUps() { return m_followUps; }

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    // The outcome the connection attempt published last, whatever its server.
    Published<ConnectionState> connectionState{m_sources.model, ConnectionState::idle()};
    // What each server shows, as its connection attempts last published it.
    Published<QHash<QUuid, ServerPresentationProjection>> serverPresentation{m_sources.model, {}};
    Published<quint64> presentationConnectedTick{m_sources.model, 0};
    Published<QSet<QUuid>> authRetryPausedServerIds{m_sources.model, {}};
    // Raised after a wake or a network change; it also retires the kept connections.
    Published<qint64> connectivityRecoveryTick{m_sources.model, 0};

    // The connection of one operation: a lease on the server's shared connection, which the
    // background factory opens at the first need; when the operation ends, however it ends, its
    // close is started and never awaited. Cancelling ends the wait at once with
    // CancellationError; a lease that comes later is closed.
    QCoro::Task<std::shared_ptr<SSHConnection>> connectTo(const Server& server,
                                                          CancellationToken cancellation = {});
    // Hands out leases on the servers' shared connections.
    std::shared_ptr<SSHConnectionFactoryProviding> backgroundConnectionFactory() const;
    // A connection of a pane's own: its terminal holds a channel for the pane's whole life, and
    // servers cap the channels of one connection (OpenSSH's MaxSessions, ten by default).
    std::shared_ptr<SSHConnectionFactory> makeConnectionFactory() const;
    static bool isCancellation(const std::exception_ptr& error);
    // The transport's raw message, else the error's full text.
    static QString rawMessageOf(const std::exception_ptr& error);
    // The error's full text description.
    static QString fullDescriptionOf(const std::exception_ptr& error);
    static ConnectionDiagnostic diagnosticOf(const std::exception_ptr& error);

    // Connection attempts: only the attempt begun last for a server changes what it shows.
    ConnectionStateAttempt beginConnectionStateAttempt(const QUuid& serverId,
                                                       SessionWriteSource source);
    bool finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                      const ConnectionState& state);
    bool cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt);
    ServerPresentationProjection presentationProjection(const QUuid& serverId);
    // Whether an attempt may still write its data into the model.
    bool isCurrent(const SessionWriteLease& dataLease) const;

    // Rejected logins: three in a row pause a server's automatic reconnects.
    bool automaticRetriesPaused(const QUuid& serverId) const;
    void noteConnectOutcome(const QUuid& serverId,
                            std::optional<ConnectionFailureCategory> failureCategory);
    // The same for a connect that ended with failure, or succeeded when it is null.
    void noteConnectResult(const QUuid& serverId, const std::exception_ptr& failure);
    QCoro::Task<void> resumeAutomaticRetries(QUuid serverId);

    // Saved servers. Deleting one forgets what the model holds for it (not its workspace items,
    // stars or windows) and its two secret store accounts.
    void addServer(Server server);
    void updateServer(const Server& server);
    void deleteServer(const QUuid& serverId);
    void makeDefault(const QUuid& serverId);
    void saveServers();
    static QStringList expectedSecretStoreAccounts(const QUuid& serverId);

    // Hidden servers: written whole to the standard defaults on every real change, also when the
    // run is ephemeral.
    void setServerHidden(const QUuid& serverId, bool hidden);
    bool isServerHidden(const QUuid& serverId) const;
    // Reads the hidden servers from the standard defaults, without an announcement.
    void restoreHiddenServers();

    // Pinned host keys. A changed one is pinned only as its mismatch reported it.
    bool revokeTrustedHostIdentity(const QString& host, int port);
    void rememberReportedHostKey(const QUuid& serverId, const std::exception_ptr& error);
    // Pins the host key the server's last mismatch reported, then refreshes the server.
    QCoro::Task<void> trustNewHostIdentityAndReconnect(QUuid serverId);

    SessionConnectionInfo connectionInfo(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName,
                                         const QString& displayName) const;

private:
    void publishPresentation(const ServerPresentationProjection& projection);
    void bindServerLifetime(const QUuid& serverId);
    QString serverName(const QUuid& serverId) const;
    DiagnosticLog& log() const;

    FollowUps m_followUps;
    // One connection per server, for every operation and pane.
    const std::shared_ptr<SharedSSHConnections> m_sharedConnections;
    SessionWriteOwnershipRegistry m_presentationRegistry;
    const AuthFailureCircuitBreakerPolicy m_authFailureBreakerPolicy{3};
    QHash<QUuid, int> m_consecutiveAuthFailuresByServer;
    // The key a host-key mismatch of each server reported: what trusting the new identity pins.
    QHash<QUuid, QString> m_reportedHostKeys;
};

} // namespace pelicarte
