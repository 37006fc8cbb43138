// The model's wiring of the session discovery: the per-server steps of other features it asks
// for, and the steps tests may stand in for.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/SessionLabels.h"

namespace pelicarte {

std::unique_ptr<SessionDiscovery> AppModel::makeSessionDiscovery() {
    SessionDiscovery::FollowUps followUps{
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
            .resolvedClaudeSessionId =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, const LiveTitleKey& exactKey) {
                    return sessionLabels().resolvedClaudeSessionId(serverId, sessionName,
                                                                   socketName, exactKey);
                },
            .resolvedClaudeOwnerUser =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, const LiveTitleKey& exactKey) {
                    return resolvedClaudeOwnerUser(serverId, sessionName, socketName, exactKey);
                },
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
