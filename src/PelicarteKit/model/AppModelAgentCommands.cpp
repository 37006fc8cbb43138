// The model's wiring of the commands the views ask of agents: the features Dispatch reads, the
// router's client, the deliveries and the new agent session a request may start.
#include "PelicarteKit/model/AgentCommands.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionLabels.h"

namespace pelicarte {

std::unique_ptr<AgentCommands>
AppModel::makeAgentCommands(const AppModelDependencies& dependencies) {
    return std::make_unique<AgentCommands>(
        AgentCommands::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .statusSampling = m_statusSampling.get(),
            .favorites = m_favorites.get(),
            .curation = m_curation.get(),
            .delivery = m_agentDelivery.get(),
            .notifications = m_sessionNotifications.get(),
            .session = dependencies.gatewaySession,
            .dispatchClient =
                [this](const QString& apiKey) { return gatewayClients().dispatchClient(apiKey); },
            .displayLabel =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().displayLabel(serverId, sessionName, socketName,
                                                        std::nullopt);
                },
            .workspaceName =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().workspaceName(serverId, sessionName, socketName);
                },
            .commandPollingSleep =
                [this](quint64 nanoseconds, CancellationToken cancellation) {
                    return commandPollingSleep(nanoseconds, std::move(cancellation));
                },
            .isCancellation =
                [](const std::exception_ptr& error) {
                    return ServerConnections::isCancellation(error);
                }},
        AgentCommands::FollowUps{
            .connect =
                [this](const Server& server) { return serverConnections().connectTo(server); },
            .createAgentSessionAndSend =
                [this](std::optional<QString> suggestedName, QString payload,
                       AppModelTaskScope scope) {
                    return sessionCreation().createAgentSessionAndSend(
                        std::move(suggestedName), std::move(payload), std::move(scope));
                }});
}

} // namespace pelicarte
