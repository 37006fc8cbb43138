#include "PelicarteKit/creation/RemoteDuplicate.h"

#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte {

RemoteDuplicate::RemoteDuplicate(const QObject& owner, const SavedServersReading& savedServers,
                                 ServerConnecting& connections)
    : m_owner(owner), m_savedServers(savedServers), m_connections(connections) {}

QCoro::Task<DuplicateSession::Result>
RemoteDuplicate::runDuplicate(DuplicateSession::Input input, QUuid serverId,
                              CancellationToken cancellation) {
    const Server* found = m_savedServers.savedServer(serverId);
    if (!found)
        throw SSHError::other(QStringLiteral("The server is no longer saved."));
    const Server server = *found;
    const std::optional<QString> script = DuplicateSession::buildScript(input);
    if (!script)
        co_return DuplicateSession::Failure{QStringLiteral("no_result")};
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(&m_owner, m_connections.connectTo(server));
    // Closed as this returns, before the result is published.
    const BackgroundClose closing{connection};
    const QString output =
        co_await connection->runCommand(QStringLiteral("duplicateSession#01"), *script,
                                        AppModelTaskScope().withCancellation(cancellation));
    co_return DuplicateSession::parseResult(output);
}

} // namespace pelicarte
