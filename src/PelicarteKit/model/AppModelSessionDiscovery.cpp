// The model's wiring of the session discovery: the features it reads and asks, and the sampling's
// publication that tests may stand in for.
#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/sampling/StatusSampling.h"

namespace pelicarte {

std::unique_ptr<SessionDiscovery> AppModel::Wiring::makeSessionDiscovery(AppModel& model) {
    SessionDiscovery::FollowUps followUps{
        .applyPaneTailsDetached =
            [&model](QList<PaneTail> tails, QUuid serverId, std::optional<quint64> epoch) {
                return model.statusSampling().applyPaneTailsDetached(std::move(tails), serverId,
                                                                     epoch);
            },
    };
    return std::make_unique<SessionDiscovery>(
        SessionDiscovery::Sources{.directory = model.m_sessionDirectory.get(),
                                  .savedServers = model.m_savedServers.get(),
                                  .staleSnapshots = model.m_staleSnapshots.get(),
                                  .workspaceList = model.m_workspaceList.get(),
                                  .favorites = model.m_favorites.get(),
                                  .statusSampling = model.m_statusSampling.get(),
                                  .samplingExtras = model.m_samplingExtras.get(),
                                  .sessionTitles = model.m_sessionTitles.get(),
                                  .connections = model.m_serverConnections.get(),
                                  .labels = model.m_sessionLabels.get(),
                                  .groups = model.m_sessionGroups.get(),
                                  .clock = model.m_dependencies.clock,
                                  .log = Wiring::logOf(model)},
        std::move(followUps));
}

} // namespace pelicarte
