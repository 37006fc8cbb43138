// The model's wiring of the session upkeep: the labels, titles, gateway client, renames, exits,
// connections and refreshes it asks of other features, and the sweep's hand-off to it.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionUpkeep.h"

namespace pelicarte {

std::unique_ptr<SessionUpkeep>
AppModel::makeSessionUpkeep(const AppModelDependencies& dependencies) {
    SessionUpkeep::FollowUps followUps{
        .sendRenameCommand =
            [this](SessionStateKey key, QString name, AgentProfile profile) {
                return agentDelivery().sendRenameCommand(key.serverId, std::move(key.sessionName),
                                                         std::move(key.socketName), std::move(name),
                                                         std::move(profile));
            },
        .sendExitKeys =
            [this](std::shared_ptr<SSHConnection> connection, QString sessionName,
                   std::optional<QString> socketName, AppModelTaskScope scope) {
                return agentDelivery().sendExitKeys(std::move(connection), std::move(sessionName),
                                                    std::move(socketName), std::move(scope));
            },
        .refreshSessions =
            [this](QUuid serverId, AppModelTaskScope scope) {
                return refreshSessions(serverId, std::move(scope));
            },
    };
    return std::make_unique<SessionUpkeep>(
        SessionUpkeep::Sources{
            .directory = m_sessionDirectory.get(),
            .workspaces = m_workspaceList.get(),
            .statusSampling = m_statusSampling.get(),
            .preferences = m_preferences.get(),
            .gatewaySession = dependencies.gatewaySession,
            .organizerChat = [this] { return gatewayClients().client(GatewayFeature::organizing); },
            .displayLabel =
                [this](const TmuxSession& session, const QUuid& serverId) {
                    return sessionLabels().displayLabel(session, serverId);
                },
            .agentTitle =
                [this](const SessionStateKey& key) {
                    return SessionLabels::titleAcrossSocketSpellings(
                        sessionTitles().liveSessionTitles.get(), key.serverId, key.sessionName,
                        key.socketName);
                },
            .connectionFactory =
                [this] { return serverConnections().backgroundConnectionFactory(); },
            .pause =
                [this](quint64 nanoseconds, CancellationToken cancellation) {
                    return commandPollingSleep(nanoseconds, std::move(cancellation));
                }},
        std::move(followUps));
}

QCoro::Task<void> AppModel::runSessionOrganizer(QUuid serverId) {
    return sessionUpkeep().runSessionOrganizer(serverId);
}

QCoro::Task<void> AppModel::reconcileDerivedSessionNames(QUuid serverId) {
    return sessionUpkeep().reconcileDerivedSessionNames(serverId);
}

} // namespace pelicarte
