// The model's wiring of the agent text delivery: the saved servers, sampled states, recent use and
// connections it reads.
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<AgentDelivery> AppModel::Wiring::makeAgentDelivery(AppModel& model) {
    return std::make_unique<AgentDelivery>(
        AgentDelivery::Sources{.connections = model.m_serverConnections.get(),
                               .savedServers = model.m_savedServers.get(),
                               .statusSampling = model.m_statusSampling.get(),
                               .favorites = model.m_favorites.get(),
                               .clock = model.m_dependencies.clock,
                               .commandPollingSleep = model.m_dependencies.commandPollingSleep});
}

} // namespace pelicarte
