#pragma once

#include "PelicarteKit/servers/ConnectionStateAttempt.h"

#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace pelicarte {

class ConnectionState;
class SSHConnection;
struct Server;

// The connection a service's remote work opens and the connection attempt that the work runs
// under, which the model wires to its connections.
struct ConnectionAttemptFollowUps {
    std::function<QCoro::Task<std::shared_ptr<SSHConnection>>(const Server&)> connect;
    std::function<ConnectionStateAttempt(const QUuid& serverId, SessionWriteSource source)>
        beginAttempt;
    std::function<void(const ConnectionStateAttempt&, const ConnectionState&)> finishAttempt;
    std::function<void(const ConnectionStateAttempt&)> cancelAttempt;
};

} // namespace pelicarte
