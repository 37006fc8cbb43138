#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionViewing.h"

namespace pelicarte {

std::unique_ptr<ReadingIdentity> AppModel::makeReadingIdentity() {
    ReadingIdentity::FollowUps followUps{
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .refreshTitles =
            [this](QUuid serverId, const TmuxService& service, CancellationToken cancellation) {
                return sessionTitles().applySidecarTitles(serverId, service,
                                                          std::move(cancellation));
            },
        .refreshWorkingDirs =
            [this](QUuid serverId, const TmuxService& service) {
                return refreshAgentChildCounts(serverId, service);
            },
        .forgetParseMemo =
            [this](const SessionStateKey& key) { readingFetches().readingParseMemos.remove(key); },
    };
    ReadingIdentity::Sources sources{
        .clock = [this] { return m_dependencies.clock(); },
        .directory = m_sessionDirectory.get(),
        .serverConnections = m_serverConnections.get(),
        .titles = m_sessionTitles.get(),
        .preferences = m_preferences.get(),
        .statusSampling = m_statusSampling.get(),
        .overlay = m_readingOverlay.get(),
        .conversationId =
            [this](const SessionStateKey& key) {
                return serverConnections()
                    .connectionInfo(key.serverId, key.sessionName, key.socketName, key.sessionName)
                    .sessionId;
            },
        .titleAcrossSocketSpellings =
            [](const QHash<LiveTitleKey, QString>& titles, const SessionStateKey& key) {
                return SessionLabels::titleAcrossSocketSpellings(titles, key.serverId,
                                                                 key.sessionName, key.socketName);
            },
        .persistedViewModes = &m_sessionViewing->persistedSessionViewModes(),
        .restoringThisLaunch = &m_sessionIdentitiesRestoringThisLaunch,
    };
    return std::make_unique<ReadingIdentity>(std::move(sources), std::move(followUps));
}

} // namespace pelicarte
