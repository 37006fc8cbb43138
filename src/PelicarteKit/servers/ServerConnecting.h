#pragma once

#include "PelicarteKit/servers/ConnectionStateAttempt.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>

namespace pelicarte {

class ConnectionState;
struct SessionWriteLease;
class SSHConnection;
struct Server;

// What a feature's remote work asks of the servers' connections: the connection of one operation
// and the connection attempt that it runs under.
class ServerConnecting {
public:
    // A lease on the server's shared connection; cancelling ends the wait with CancellationError.
    virtual QCoro::Task<std::shared_ptr<SSHConnection>>
    connectTo(const Server& server, CancellationToken cancellation = {}) = 0;

    // Only the attempt begun last for a server changes what it shows; finishing or cancelling
    // an older one tells false.
    virtual ConnectionStateAttempt beginConnectionStateAttempt(const QUuid& serverId,
                                                               SessionWriteSource source) = 0;
    virtual bool finishConnectionStateAttempt(const ConnectionStateAttempt& attempt,
                                              const ConnectionState& state) = 0;
    virtual bool cancelConnectionStateAttempt(const ConnectionStateAttempt& attempt) = 0;
    // A connection's outcome for the login breaker: none when it opened.
    virtual void noteConnectResult(const QUuid& serverId, const std::exception_ptr& failure) = 0;
    // Whether an attempt may still write its data into the model.
    virtual bool isCurrent(const SessionWriteLease& dataLease) const = 0;

protected:
    ~ServerConnecting() = default;
};

} // namespace pelicarte
