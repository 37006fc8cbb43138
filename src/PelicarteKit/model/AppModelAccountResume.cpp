// The model's wiring of the resumes: the connections, the agent's readiness, what is known of
// each session and the background cancellation they ask of other features.
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<AccountResume> AppModel::Wiring::makeAccountResume(AppModel& model) {
    return std::make_unique<AccountResume>(
        AccountResume::Sources{.connections = model.m_serverConnections.get(),
                               .model = &model,
                               .savedServers = model.m_savedServers.get(),
                               .serverConnections = model.m_serverConnections.get(),
                               .statusSampling = model.m_statusSampling.get(),
                               .preferences = model.m_preferences.get(),
                               .labels = model.m_sessionLabels.get(),
                               .recovery = model.m_sessionRecovery.get(),
                               .notifications = model.m_sessionNotifications.get(),
                               .delivery = model.m_agentDelivery.get(),
                               .log = Wiring::logOf(model),
                               .commandPollingSleep = model.m_dependencies.commandPollingSleep,
                               .messageOf = &ServerConnections::rawMessageOf,
                               .backgroundCancellation = [&model](const CancellationToken& stop) {
                                   return model.backgroundCancellation(stop);
                               }});
}

} // namespace pelicarte
