#pragma once

#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"
#include "PelicarteCore/presentation/ServerPresentationProjection.h"

#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

class SSHConnectionFactoryProviding;

// What the features that watch over the servers' reachability, and the screens that show it, ask
// of their connections beyond the connection of one operation: the breaker's outcomes and the
// user's retry, the host key a mismatch reported and its trust, what a server shows now and the
// sign that the network came back.
class ServerConnectionsAsking : public ServerConnecting {
public:
    // Hands out leases on the servers' shared connections, for operations and panes alike.
    virtual std::shared_ptr<SSHConnectionFactoryProviding> backgroundConnectionFactory() const = 0;
    // A connect's outcome for the login breaker: no category when it opened.
    virtual void noteConnectOutcome(const QUuid& serverId,
                                    std::optional<ConnectionFailureCategory> failureCategory) = 0;
    // The user's Try Again; the caller lists the server's sessions again.
    virtual void resumeAutomaticRetries(const QUuid& serverId) = 0;
    // Keeps the key a host-key mismatch reported, for trusting the new identity.
    virtual void rememberReportedHostKey(const QUuid& serverId,
                                         const std::exception_ptr& error) = 0;
    // Pins the host key the server's last mismatch reported; true when it did, and the caller
    // lists the server's sessions again.
    virtual bool trustNewHostIdentity(const QUuid& serverId) = 0;
    // What the server's connection attempts show now.
    virtual ServerPresentationProjection presentationProjection(const QUuid& serverId) = 0;
    // After a wake or a network change; it also retires the kept connections.
    virtual void raiseConnectivityRecovery() = 0;
    // Forgets the fingerprint pinned for the endpoint, for trusting its new identity; false when
    // the store refused.
    virtual bool revokeTrustedHostIdentity(const QString& host, int port) = 0;

protected:
    ~ServerConnectionsAsking() = default;
};

} // namespace pelicarte
