// The model's wiring of the commands the views ask of agents: the features Dispatch reads, the
// router's client, the deliveries and the new agent session a request may start.
#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AgentCommands.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<AgentCommands> AppModel::Wiring::makeAgentCommands(AppModel& model) {
    return std::make_unique<AgentCommands>(
        AgentCommands::Sources{.connections = model.m_serverConnections.get(),
                               .model = &model,
                               .savedServers = model.m_savedServers.get(),
                               .statusSampling = model.m_statusSampling.get(),
                               .favorites = model.m_favorites.get(),
                               .curation = model.m_curation.get(),
                               .labels = model.m_sessionLabels.get(),
                               .delivery = model.m_agentDelivery.get(),
                               .notifications = model.m_sessionNotifications.get(),
                               .creation = model.m_sessionCreation.get(),
                               .session = model.m_dependencies.gatewaySession,
                               .gateway = model.m_gatewayClients.get(),
                               .commandPollingSleep = model.m_dependencies.commandPollingSleep,
                               .isCancellation = [](const std::exception_ptr& error) {
                                   return ServerConnections::isCancellation(error);
                               }});
}

} // namespace pelicarte
