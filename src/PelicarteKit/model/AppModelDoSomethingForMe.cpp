// The model's wiring of "Do Something For Me": the connections, deliveries, connection states,
// listings, titles and notices it asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<DoSomethingForMe> AppModel::Wiring::makeDoSomethingForMe(AppModel& model) {
    DoSomethingForMe::FollowUps followUps{
        .ensureLauncherAvailable =
            [&model](std::shared_ptr<SSHConnection> connection, QString launcher,
                     AppModelTaskScope scope) {
                return model.agentDelivery().ensureManagedLauncherAvailable(
                    std::move(connection), std::move(launcher), std::move(scope));
            },
        .waitForAgentReady =
            [&model](std::shared_ptr<SSHConnection> connection, QString socketName,
                     QString sessionName, double timeout, AgentProfile profile,
                     AppModelTaskScope scope) {
                return model.agentDelivery().waitForAgentReady(
                    std::move(connection), std::move(socketName), std::move(sessionName), timeout,
                    std::move(profile), std::move(scope));
            },
        .paste =
            [&model](std::shared_ptr<SSHConnection> connection, QString socketName,
                     QString sessionName, QString payload, AppModelTaskScope scope) {
                return model.agentDelivery().pasteIntoSession(
                    std::move(connection), std::move(socketName), std::move(sessionName),
                    std::move(payload), std::nullopt, std::move(scope));
            },
        .sendText =
            [&model](SessionStateKey key, QString text) {
                return model.agentDelivery().sendText(key.serverId, key.sessionName, key.socketName,
                                                      std::move(text));
            },
        .publishListing =
            [&model](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                model.sessionDiscovery().publishMergedListing(serverId, fresh);
            },
        .fileNewSession =
            [&model](const QUuid& serverId, const QString& sessionName, const QString& socketName) {
                model.sessionCreation().fileNewSession(serverId, sessionName, socketName,
                                                       std::nullopt);
            },
        .postReplyFailure =
            [&model](const SessionStateKey& key, bool unconfirmed) {
                model.sessionNotifications().postReplyFailure(key, unconfirmed);
            },
    };
    return std::make_unique<DoSomethingForMe>(
        DoSomethingForMe::Sources{
            .connections = model.m_serverConnections.get(),
            .model = &model,
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .titles = model.m_sessionTitles.get(),
            .socketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
            .targetServerId =
                [&model] { return model.sessionCreation().doSomethingForMeTargetServerId(); },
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
