// The model's wiring of new sessions, duplicates and new agent sessions: the connections, the
// connection attempts, the listing and the titles they ask of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

ConnectionAttemptFollowUps AppModel::connectionAttemptFollowUps() {
    return {
        .connect = [this](const Server& server) { return serverConnections().connectTo(server); },
        .beginAttempt =
            [this](const QUuid& serverId, SessionWriteSource source) {
                return serverConnections().beginConnectionStateAttempt(serverId, source);
            },
        .finishAttempt =
            [this](const ConnectionStateAttempt& attempt, const ConnectionState& state) {
                serverConnections().finishConnectionStateAttempt(attempt, state);
            },
        .cancelAttempt =
            [this](const ConnectionStateAttempt& attempt) {
                serverConnections().cancelConnectionStateAttempt(attempt);
            },
    };
}

std::unique_ptr<SessionCreation> AppModel::makeSessionCreation() {
    SessionCreation::FollowUps followUps{
        .connection = connectionAttemptFollowUps(),
        .publishListing =
            [this](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                sessionDiscovery().publishMergedListing(serverId, fresh);
            },
        .backfillUnfiledSessions =
            [this](const QUuid& serverId) { workspaceList().backfillUnfiledSessions(serverId); },
        .backfillCachedTitles =
            [this](const QUuid& serverId) { sessionTitles().backfillCachedTitles(serverId); },
        .applySidecarTitles =
            [this](QUuid serverId, const TmuxService& service, CancellationToken cancellation) {
                return sessionTitles().applySidecarTitles(serverId, service,
                                                          std::move(cancellation));
            },
    };
    return std::make_unique<SessionCreation>(
        SessionCreation::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .connections = m_serverConnections.get(),
            .workspaceList = m_workspaceList.get(),
            .preferences = m_preferences.get(),
            .detachedSessions = m_detachedSessions.get(),
            .favorites = m_favorites.get(),
            .agentDelivery = m_agentDelivery.get(),
            .agentSocketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
            .clock = [this] { return m_dependencies.clock(); },
            .runStartedAt = [this] { return m_runStartedAt; },
            .loopSleep =
                [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return m_dependencies.loopSleep(duration, std::move(cancellation));
                },
            .commandPollingSleep =
                [this](quint64 nanoseconds, CancellationToken cancellation) {
                    return commandPollingSleep(nanoseconds, std::move(cancellation));
                },
            .backgroundCancellation =
                [this](const CancellationToken& stop) { return backgroundCancellation(stop); },
            .isListed =
                [this](const QUuid& serverId, const QString& sessionName) {
                    return listedSession(serverId, sessionName, std::nullopt) != nullptr;
                },
            .connectionInfo =
                [this](const QUuid& serverId, const QString& sessionName,
                       const QString& displayName) {
                    return serverConnections().connectionInfo(serverId, sessionName, std::nullopt,
                                                              displayName);
                }},
        std::move(followUps));
}

} // namespace pelicarte
