// The model's wiring of the agent text delivery: the saved servers, sampled states, recent use and
// connections it reads.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<AgentDelivery> AppModel::makeAgentDelivery() {
    return std::make_unique<AgentDelivery>(
        AgentDelivery::Sources{.directory = m_sessionDirectory.get(),
                               .statusSampling = m_statusSampling.get(),
                               .favorites = m_favorites.get(),
                               .clock = [this] { return m_dependencies.clock(); },
                               .commandPollingSleep =
                                   [this](quint64 nanoseconds, CancellationToken cancellation) {
                                       return commandPollingSleep(nanoseconds,
                                                                  std::move(cancellation));
                                   }},
        AgentDelivery::FollowUps{.connect = [this](const Server& server) {
            return serverConnections().connectTo(server);
        }});
}

} // namespace pelicarte
