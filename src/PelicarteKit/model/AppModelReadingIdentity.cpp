#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<ReadingIdentity> AppModel::Wiring::makeReadingIdentity(AppModel& model) {
    ReadingIdentity::FollowUps followUps{
        .refreshWorkingDirs =
            [&model](QUuid serverId, const TmuxService& service) {
                return model.sessionDiscovery().refreshAgentChildCounts(serverId, service);
            },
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
        .titleAcrossSocketSpellings =
            [](const QHash<LiveTitleKey, QString>& titles, const SessionStateKey& key) {
                return SessionLabels::titleAcrossSocketSpellings(titles, key.serverId,
                                                                 key.sessionName, key.socketName);
            },
        .persistedViewModes = &model.m_sessionViewing->persistedSessionViewModes(),
        .restoringThisLaunch = &model.m_sessionIdentitiesRestoringThisLaunch,
    };
    return std::make_unique<ReadingIdentity>(std::move(sources), std::move(followUps));
}

} // namespace pelicarte
