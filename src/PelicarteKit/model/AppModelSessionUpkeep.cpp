// The model's wiring of the session upkeep: the refreshes it asks of the discovery.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionUpkeep.h"

namespace pelicarte {

std::unique_ptr<SessionUpkeep> AppModel::Wiring::makeSessionUpkeep(AppModel& model) {
    SessionUpkeep::FollowUps followUps{
        .refreshSessions =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().refreshSessions(serverId, std::move(scope));
            },
    };
    return std::make_unique<SessionUpkeep>(
        SessionUpkeep::Sources{.directory = model.m_sessionDirectory.get(),
                               .savedServers = model.m_savedServers.get(),
                               .workspaces = model.m_workspaceList.get(),
                               .statusSampling = model.m_statusSampling.get(),
                               .preferences = model.m_preferences.get(),
                               .titles = model.m_sessionTitles.get(),
                               .labels = model.m_sessionLabels.get(),
                               .gatewaySession = model.m_dependencies.gatewaySession,
                               .gateway = model.m_gatewayClients.get(),
                               .connections = model.m_serverConnections.get(),
                               .delivery = model.m_agentDelivery.get(),
                               .pause = model.m_dependencies.commandPollingSleep},
        std::move(followUps));
}

} // namespace pelicarte
