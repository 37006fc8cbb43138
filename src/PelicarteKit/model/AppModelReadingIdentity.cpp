#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<ReadingIdentity> AppModel::Wiring::makeReadingIdentity(AppModel& model) {
    ReadingIdentity::FollowUps followUps{
        .forgetParseMemo =
            [&model](const SessionStateKey& key) {
                model.readingFetches().readingParseMemos.remove(key);
            },
    };
    ReadingIdentity::Sources sources{
        .connections = model.m_serverConnections.get(),
        .clock = model.m_dependencies.clock,
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .serverConnections = model.m_serverConnections.get(),
        .titles = model.m_sessionTitles.get(),
        .preferences = model.m_preferences.get(),
        .statusSampling = model.m_statusSampling.get(),
        .overlay = model.m_readingOverlay.get(),
        .labels = model.m_sessionLabels.get(),
        .discovery = model.m_sessionDiscovery.get(),
        .persistedViewModes = &model.m_sessionViewing->persistedSessionViewModes(),
        .restoringThisLaunch = &model.m_sessionWindows->sessionIdentitiesRestoringThisLaunch(),
    };
    return std::make_unique<ReadingIdentity>(std::move(sources), std::move(followUps));
}

} // namespace pelicarte
