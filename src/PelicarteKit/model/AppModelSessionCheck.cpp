// Asking a server whether one session still exists, and letting it go when it does not.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

QCoro::Task<bool> AppModel::pruneIfSessionGone(QUuid serverId, QString sessionName,
                                               std::optional<QString> socketName,
                                               AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found || serverConnections().automaticRetriesPaused(serverId))
        co_return false;
    const Server server = *found;
    try {
        co_return co_await checkAndPruneSession(server, std::move(sessionName),
                                                std::move(socketName), std::move(scope));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> AppModel::checkAndPruneSession(const Server& server, QString sessionName,
                                                 std::optional<QString> socketName,
                                                 AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken cancellation = scope.cancellation();
    const std::shared_ptr<SSHConnectionFactoryProviding> factory =
        serverConnections().backgroundConnectionFactory();
    const auto connect = [&]() -> QCoro::Task<std::shared_ptr<SSHConnection>> {
        std::exception_ptr failure;
        try {
            std::shared_ptr<SSHConnection> connection =
                co_await whileAlive(this, factory->connect(server));
            serverConnections().noteConnectOutcome(serverId, std::nullopt);
            co_return connection;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        serverConnections().rememberReportedHostKey(serverId, failure);
        serverConnections().noteConnectOutcome(serverId,
                                               ServerConnections::diagnosticOf(failure).category);
        std::rethrow_exception(failure);
    };
    const auto body = [&](std::shared_ptr<SSHConnection> connection) -> QCoro::Task<bool> {
        const TmuxService service(std::move(connection));
        const bool exists =
            co_await whileAlive(this, service.sessionExists(sessionName, socketName, cancellation));
        if (!exists) {
            forgetSessionEverywhere(serverId, sessionName, socketName);
            const SessionStateKey key{serverId, sessionName, socketName};
            if (statusSampling().sessionStates.get().contains(key))
                statusSampling().sessionStates.modify(
                    [&](QHash<SessionStateKey, AwaitingState>& states) { states.remove(key); });
        }
        const TmuxService::SessionListing listing =
            co_await whileAlive(this, service.listSessionsWithFailures(cancellation));
        const QList<TmuxSession> merged = mergeSessionList(serverId, listing.sessions);
        sessionDirectory().sessionsByServerId.modify(
            [&](QHash<QUuid, QList<TmuxSession>>& rosters) { rosters.insert(serverId, merged); });
        pruneStaleWorkspaceItems(serverId, merged, listing.failedSockets);
        co_return !exists;
    };
    co_return co_await withSSHConnection<bool>(connect, body);
}

QCoro::Task<AppModel::SessionAliveness>
AppModel::sessionAliveness(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                           AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return SessionAliveness::unknown;
    const Server server = *found;
    const std::shared_ptr<SSHConnectionFactoryProviding> factory =
        serverConnections().backgroundConnectionFactory();
    const CancellationToken cancellation = scope.cancellation();
    try {
        const bool exists = co_await withSSHConnection<bool>(
            [&] { return factory->connect(server); },
            [&](std::shared_ptr<SSHConnection> connection) -> QCoro::Task<bool> {
                const TmuxService service(std::move(connection));
                co_return co_await service.sessionExists(sessionName, socketName, cancellation);
            });
        co_return exists ? SessionAliveness::alive : SessionAliveness::gone;
    } catch (...) {
        co_return SessionAliveness::unknown;
    }
}

} // namespace pelicarte
