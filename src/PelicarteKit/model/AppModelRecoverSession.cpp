// The model's wiring of the recovery of conversations into new sessions: the connections, the
// connection attempts, the merged listing and the titles it asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionState.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionRecovery.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

std::unique_ptr<SessionRecovery> AppModel::makeSessionRecovery() {
    SessionRecovery::FollowUps followUps{
        .connection = connectionAttemptFollowUps(),
        .rebuildDetachedClaudeSessions = [this] { rebuildDetachedClaudeSessions(); },
    };
    return std::make_unique<SessionRecovery>(
        SessionRecovery::Sources{
            .directory = m_sessionDirectory.get(),
            .connections = m_serverConnections.get(),
            .workspaceList = m_workspaceList.get(),
            .detachedSessions = m_detachedSessions.get(),
            .sessionTitles = m_sessionTitles.get(),
            .sessionCreation = m_sessionCreation.get(),
            .clock = [this] { return m_dependencies.clock(); },
            .commandPollingSleep =
                [this](quint64 nanoseconds, CancellationToken cancellation) {
                    return commandPollingSleep(nanoseconds, std::move(cancellation));
                },
            .mergeSessionList =
                [this](const QUuid& serverId, const QList<TmuxSession>& fresh) {
                    return sessionDiscovery().mergeSessionList(serverId, fresh);
                },
            .agentProfile =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().agentProfile(serverId, sessionName, socketName);
                },
            .bestKnownProviderSessionRef =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().bestKnownProviderSessionRef(serverId, sessionName,
                                                                       socketName);
                },
            .bestKnownConversationId =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
                    return sessionLabels().bestKnownConversationId(serverId, sessionName,
                                                                   socketName);
                },
            .isUsefulSessionTitle =
                [this](const QString& title, const QUuid& serverId) {
                    return sessionLabels().isUsefulSessionTitle(title, serverId);
                },
            .resolvedClaudeOwnerUser =
                [this](const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, const LiveTitleKey& exactKey) {
                    return resolvedClaudeOwnerUser(serverId, sessionName, socketName, exactKey);
                }},
        std::move(followUps));
}

std::optional<QString> AppModel::resolvedClaudeOwnerUser(const QUuid& serverId,
                                                         const QString& sessionName,
                                                         const std::optional<QString>& socketName,
                                                         const LiveTitleKey& exactKey) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const auto& owners = sessionTitles().claudeOwnerUsersByTmux.get();
    for (const LiveTitleKey& key : {exactKey, LiveTitleKey{serverId, sessionName, std::nullopt},
                                    LiveTitleKey{serverId, sessionName, socket}})
        if (const auto owner = owners.constFind(key);
            owner != owners.cend() && !owner->trimmed().isEmpty())
            return owner->trimmed();
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            const std::optional<ProviderSessionRef>& ref = item.providerSessionRef;
            const QString owner = ref ? ref->ownerUser.value_or(QString()).trimmed() : QString();
            if (!ref || ref->agentKind != AgentKind::claude || owner.isEmpty())
                continue;
            const QString itemId = item.claudeConversationId.value_or(QString()).trimmed();
            if (itemId.isEmpty() ||
                itemId.compare(ref->sessionId.trimmed(), Qt::CaseInsensitive) == 0)
                return owner;
        }
    return std::nullopt;
}

} // namespace pelicarte
