// The model's wiring of "Do Something For Me": the connections, deliveries, connection states,
// listings, titles and notices it asks of other features.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/TokenAccounts.h"

namespace pelicarte {

std::unique_ptr<DoSomethingForMe> AppModel::makeDoSomethingForMe() {
    DoSomethingForMe::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .ensureLauncherAvailable =
            [this](std::shared_ptr<SSHConnection> connection, QString launcher,
                   AppModelTaskScope scope) {
                return agentDelivery().ensureManagedLauncherAvailable(
                    std::move(connection), std::move(launcher), std::move(scope));
            },
        .waitForAgentReady =
            [this](std::shared_ptr<SSHConnection> connection, QString socketName,
                   QString sessionName, double timeout, AgentProfile profile,
                   AppModelTaskScope scope) {
                return agentDelivery().waitForAgentReady(
                    std::move(connection), std::move(socketName), std::move(sessionName), timeout,
                    std::move(profile), std::move(scope));
            },
        .paste =
            [this](std::shared_ptr<SSHConnection> connection, QString socketName,
                   QString sessionName, QString payload, AppModelTaskScope scope) {
                return agentDelivery().pasteIntoSession(
                    std::move(connection), std::move(socketName), std::move(sessionName),
                    std::move(payload), std::nullopt, std::move(scope));
            },
        .sendText =
            [this](SessionStateKey key, QString text) {
                return agentDelivery().sendText(key.serverId, key.sessionName, key.socketName,
                                                std::move(text));
            },
        .beginAttempt =
            [this](const QUuid& serverId) {
                return serverConnections().beginConnectionStateAttempt(
                    serverId, SessionWriteSource::doSomethingForMe);
            },
        .finishAttempt =
            [this](const ConnectionStateAttempt& attempt, const QUuid& serverId,
                   std::exception_ptr failure) {
                serverConnections().finishConnectionStateAttempt(
                    attempt, failure ? ConnectionState::failed(
                                           serverId, ServerConnections::diagnosticOf(failure))
                                     : ConnectionState::connected(serverId));
            },
        .cancelAttempt =
            [this](const ConnectionStateAttempt& attempt) {
                serverConnections().cancelConnectionStateAttempt(attempt);
            },
        .publishListing =
            [this](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                sessionDiscovery().publishMergedListing(serverId, fresh);
            },
        .fileNewSession =
            [this](const QUuid& serverId, const QString& sessionName, const QString& socketName) {
                sessionCreation().fileNewSession(serverId, sessionName, socketName, std::nullopt);
            },
        .refreshTitles =
            [this](QUuid serverId, const TmuxService& service, CancellationToken cancellation) {
                sessionTitles().backfillCachedTitles(serverId);
                return sessionTitles().applySidecarTitles(serverId, service,
                                                          std::move(cancellation));
            },
        .postReplyFailure =
            [this](const SessionStateKey& key, bool unconfirmed) {
                sessionNotifications().postReplyFailure(key, unconfirmed);
            },
    };
    return std::make_unique<DoSomethingForMe>(
        DoSomethingForMe::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .socketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
            .targetServerId = [this] { return sessionCreation().doSomethingForMeTargetServerId(); },
            .isCurrent =
                [this](const SessionWriteLease& lease) {
                    return serverConnections().isCurrent(lease);
                },
            .failureMessage =
                [](std::exception_ptr failure) {
                    return ServerConnections::rawMessageOf(failure);
                }},
        std::move(followUps));
}

void AppModel::sendDoSomethingForMeReply(const QString& reply) {
    doSomethingForMe().sendDoSomethingForMeReply(reply);
}

} // namespace pelicarte
