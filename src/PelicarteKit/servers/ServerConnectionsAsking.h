#pragma once

#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"
#include "PelicarteCore/presentation/ServerPresentationProjection.h"

#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

class SSHConnectionFactoryProviding;

// What the features that watch over the servers' reachability ask of their connections, beyond
// the connection of one operation: the breaker's outcomes, the host key a mismatch reported, what
// a server shows now and the sign that the network came back.
class ServerConnectionsAsking : public ServerConnecting {
public:
    // Hands out leases on the servers' shared connections, for operations and panes alike.
    virtual std::shared_ptr<SSHConnectionFactoryProviding> backgroundConnectionFactory() const = 0;
    // A connect's outcome for the login breaker: no category when it opened.
    virtual void noteConnectOutcome(const QUuid& serverId,
                                    std::optional<ConnectionFailureCategory> failureCategory) = 0;
    // Keeps the key a host-key mismatch reported, for trusting the new identity.
    virtual void rememberReportedHostKey(const QUuid& serverId,
                                         const std::exception_ptr& error) = 0;
    // What the server's connection attempts show now.
    virtual ServerPresentationProjection presentationProjection(const QUuid& serverId) = 0;
    // After a wake or a network change; it also retires the kept connections.
    virtual void raiseConnectivityRecovery() = 0;

protected:
    ~ServerConnectionsAsking() = default;
};

} // namespace pelicarte
