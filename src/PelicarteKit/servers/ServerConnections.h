#pragma once

#include "PelicarteKit/events/KeyedChanges.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/BackgroundConnectionFactoryMaking.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"
#include "PelicarteKit/servers/ServerConnecting.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"
#include "PelicarteCore/presentation/SessionWriteOwnershipRegistry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DeviceKeyFileOpening;
class DiagnosticLog;
class SavedServersReading;
class SecretStoring;
class KnownHostsStoring;
class SSHConnection;
class SSHConnectionFactory;
class SharedSSHConnections;

// The connections of the saved servers: the connection of one operation, the connection attempts
// and what they show per server, the auth breaker's pauses and the pinned host keys.
class ServerConnections : public QObject,
                          public ServerConnectionsReading,
                          public ServerConnectionsAsking {
    Q_OBJECT

public:
    struct Environment {
        // The published values are the model's children.
        QObject* model = nullptr;
        std::shared_ptr<SecretStoring> secretStore;
        std::shared_ptr<KnownHostsStoring> knownHosts;
        DiagnosticLog* log = nullptr;
        std::shared_ptr<const DeviceKeyFileOpening> deviceKeyFile;
        std::shared_ptr<BackgroundConnectionFactoryMaking> backgroundConnectionFactory;
        std::chrono::milliseconds connectionQuietSpell{};
    };

    // Forgets what it holds of a server when the saved servers delete it.
    ServerConnections(const SavedServersReading& savedServers, Environment environment);
    ~ServerConnections() override;

private:
    // First, since the published values are built on its model.
    const Environment m_environment;

public:
    const Published<ConnectionState>& connectionState() const override { return m_connectionState; }
    const Published<QHash<QUuid, ServerPresentationProjection>>&
    serverPresentation() const override {
        return m_serverPresentation;
    }
    const Published<quint64>& presentationConnectedTick() const override {
        return m_presentationConnectedTick;
    }
    const Published<QSet<QUuid>>& authRetryPausedServerIds() const override {
        return m_authRetryPausedServerIds;
    }
    const Published<qint64>& connectivityRecoveryTick() const override {
        return m_connectivityRecoveryTick;
    }
    const ServerChanges& serverChanges() const override { return m_serverChanges; }

    void raiseConnectivityRecovery() override;

    // The connection of one operation: a lease on the server's shared connection, which the
    // background factory opens at the first need; when the operation ends, however it ends, its
    // close is started and never awaited. Cancelling ends the wait at once with
    // CancellationError; a lease that comes later is closed.
    QCoro::Task<std::shared_ptr<SSHConnection>>
    connectTo(const Server& server, CancellationToken cancellation = {}) override;
    std::shared_ptr<SSHConnectionFactoryProviding> backgroundConnectionFactory() const override;
    // A connection of its own, outside the shared ones.
    std::shared_ptr<SSHConnectionFactory> makeConnectionFactory() const;

    // Connection attempts: only the attempt begun last for a server changes what it shows.
    ConnectionStateAttempt beginConnectionStateAttempt(const QUuid& serverId,
                                                       SessionWriteSource source) override;
    bool finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                      const ConnectionState& state) override;
    bool cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt) override;
    ServerPresentationProjection presentationProjection(const QUuid& serverId) override;
    bool isCurrent(const SessionWriteLease& dataLease) const override;

    bool automaticRetriesPaused(const QUuid& serverId) const override;
    void noteConnectOutcome(const QUuid& serverId,
                            std::optional<ConnectionFailureCategory> failureCategory) override;
    // The same for a connect that ended with failure, or succeeded when it is null.
    void noteConnectResult(const QUuid& serverId, const std::exception_ptr& failure) override;
    void resumeAutomaticRetries(const QUuid& serverId) override;

    // Pinned host keys. A changed one is pinned only as its mismatch reported it.
    bool revokeTrustedHostIdentity(const QString& host, int port) override;
    void rememberReportedHostKey(const QUuid& serverId, const std::exception_ptr& error) override;
    bool trustNewHostIdentity(const QUuid& serverId) override;

private:
    void forgetServer(const QUuid& serverId);
    void setRetriesPaused(const QUuid& serverId, bool paused);
    void publishPresentation(const ServerPresentationProjection& projection);
    void bindServerLifetime(const QUuid& serverId);
    QString serverName(const QUuid& serverId) const;
    DiagnosticLog& log() const;

    const SavedServersReading& m_savedServers;
    Published<ConnectionState> m_connectionState{m_environment.model, ConnectionState::idle()};
    Published<QHash<QUuid, ServerPresentationProjection>> m_serverPresentation{m_environment.model,
                                                                               {}};
    Published<quint64> m_presentationConnectedTick{m_environment.model, 0};
    Published<QSet<QUuid>> m_authRetryPausedServerIds{m_environment.model, {}};
    Published<qint64> m_connectivityRecoveryTick{m_environment.model, 0};
    ServerChanges m_serverChanges{this};
    // One connection per server, for every operation and pane.
    const std::shared_ptr<SharedSSHConnections> m_sharedConnections;
    SessionWriteOwnershipRegistry m_presentationRegistry;
    const AuthFailureCircuitBreakerPolicy m_authFailureBreakerPolicy{3};
    QHash<QUuid, int> m_consecutiveAuthFailuresByServer;
    // The key a host-key mismatch of each server reported: what trusting the new identity pins.
    QHash<QUuid, QString> m_reportedHostKeys;
};

} // namespace pelicarte
