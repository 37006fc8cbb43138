// The model's wiring of the session discovery: the connections, attempts, titles and per-server
// steps of other features it asks for, and the steps tests may stand in for.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<SessionDiscovery> AppModel::makeSessionDiscovery() {
    SessionDiscovery::FollowUps followUps{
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
        .noteConnectOutcome =
            [this](const QUuid& serverId, std::optional<ConnectionFailureCategory> category) {
                serverConnections().noteConnectOutcome(serverId, category);
            },
        .rememberReportedHostKey =
            [this](const QUuid& serverId, const std::exception_ptr& error) {
                serverConnections().rememberReportedHostKey(serverId, error);
            },
        .refreshRemoteHostname =
            [this](QUuid serverId, const TmuxService& service, CancellationToken cancellation) {
                return sessionTitles().refreshRemoteHostname(serverId, service,
                                                             std::move(cancellation));
            },
        .applySidecarTitles =
            [this](QUuid serverId, const TmuxService& service, CancellationToken cancellation) {
                return sessionTitles().applySidecarTitles(serverId, service,
                                                          std::move(cancellation));
            },
        .backfillCachedTitles =
            [this](const QUuid& serverId) { sessionTitles().backfillCachedTitles(serverId); },
        .applySidecarReads =
            [this](const QUuid& serverId, const SidecarReads& reads) {
                sessionTitles().applySidecarReads(serverId, reads);
            },
        .applyPaneTailsDetached =
            [this](QList<PaneTail> tails, QUuid serverId, std::optional<quint64> epoch) {
                return applyPaneTailsDetached(std::move(tails), serverId, epoch);
            },
        .refreshLastHumanTurns =
            [this](QUuid serverId, const TmuxService& service) {
                return refreshLastHumanTurns(serverId, service);
            },
        .refreshDeputyDirectory =
            [this](QUuid serverId, const TmuxService& service) {
                return refreshDeputyDirectory(serverId, service);
            },
        .refreshAgentChildCounts =
            [this](QUuid serverId, const TmuxService& service) {
                return refreshAgentChildCounts(serverId, service);
            },
        .runSessionOrganizer = [this](QUuid serverId) { return runSessionOrganizer(serverId); },
        .reconcileDerivedSessionNames =
            [this](QUuid serverId) { return reconcileDerivedSessionNames(serverId); },
    };
    const auto resolved = [this](auto resolve) {
        return [this, resolve](const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName,
                               const LiveTitleKey& exactKey) {
            return (this->*resolve)(serverId, sessionName, socketName, exactKey);
        };
    };
    return std::make_unique<SessionDiscovery>(
        SessionDiscovery::Sources{
            .directory = m_sessionDirectory.get(),
            .workspaceList = m_workspaceList.get(),
            .favorites = m_favorites.get(),
            .statusSampling = m_statusSampling.get(),
            .samplingExtras = m_samplingExtras.get(),
            .sessionTitles = m_sessionTitles.get(),
            .preferences = m_preferences.get(),
            .connections = m_serverConnections.get(),
            .clock = [this] { return m_dependencies.clock(); },
            .log = [this]() -> DiagnosticLog& { return log(); },
            .connectionFactory =
                [this] { return serverConnections().backgroundConnectionFactory(); },
            .isCurrent =
                [this](const SessionWriteLease& lease) {
                    return serverConnections().isCurrent(lease);
                },
            .automaticRetriesPaused =
                [this](const QUuid& serverId) {
                    return serverConnections().automaticRetriesPaused(serverId);
                },
            .isCancellation =
                [](const std::exception_ptr& error) {
                    return ServerConnections::isCancellation(error);
                },
            .rawMessageOf =
                [](const std::exception_ptr& error) {
                    return ServerConnections::rawMessageOf(error);
                },
            .fullDescriptionOf =
                [](const std::exception_ptr& error) {
                    return ServerConnections::fullDescriptionOf(error);
                },
            .diagnosticOf =
                [](const std::exception_ptr& error) {
                    return ServerConnections::diagnosticOf(error);
                },
            .resolvedClaudeSessionId = resolved(&AppModel::resolvedClaudeSessionId),
            .resolvedClaudeOwnerUser = resolved(&AppModel::resolvedClaudeOwnerUser),
            .belongsOnlyInOtherTerminals =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionGroups().sessionBelongsOnlyInOtherTerminals(serverId, sessionName,
                                                                              socketName);
                },
            .announceChange = [this] { Q_EMIT aboutToChange(); }},
        std::move(followUps));
}

QCoro::Task<void> AppModel::refreshSessions(QUuid serverId, AppModelTaskScope scope) {
    return sessionDiscovery().refreshSessions(serverId, std::move(scope));
}

QCoro::Task<void> AppModel::sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope) {
    return sessionDiscovery().sampleSessionStatuses(serverId, std::move(scope));
}

QCoro::Task<void> AppModel::refreshAllDeputyDirectories() {
    return sessionDiscovery().refreshAllDeputyDirectories();
}

QCoro::Task<void> AppModel::refreshDeputyDirectory(QUuid serverId, const TmuxService& service) {
    return sessionDiscovery().refreshDeputyDirectory(serverId, service);
}

QCoro::Task<void> AppModel::refreshLastHumanTurns(QUuid serverId, const TmuxService& service) {
    return sessionDiscovery().refreshLastHumanTurns(serverId, service);
}

QCoro::Task<void> AppModel::refreshAgentChildCounts(QUuid serverId, const TmuxService& service) {
    return sessionDiscovery().refreshAgentChildCounts(serverId, service);
}

} // namespace pelicarte
