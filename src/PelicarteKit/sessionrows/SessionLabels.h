#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

struct AgentProfile;
class FavoritesReading;
class ListedSessionIndexReading;
class SessionGroupsReading;
class SharedServerViewer;
class StatusSamplingReading;
class WorkspaceListReading;
class SavedServersReading;
class SessionDiscoveryReading;
class SessionTitlesReading;

// What a session is called and which of them the viewer sees: display labels and assistant
// labels of listed sessions, the best-known conversation of a session and the per-session facts
// the rows show.
class SessionLabels final : public SessionLabelsReading {
public:
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const WorkspaceListReading& workspaceList;
        const FavoritesReading& favorites;
        const SessionTitlesReading& titles;
        const StatusSamplingReading& statusSampling;
        const SharedServerViewer& viewer;
        const ListedSessionIndexReading& listedSessions;
        const SessionGroupsReading& groups;
    };

    explicit SessionLabels(Sources sources);
    SessionLabels(const SessionLabels&) = delete;
    SessionLabels& operator=(const SessionLabels&) = delete;

    // The viewer on shared servers, whose sight the lists here keep to.
    const SharedServerViewer& viewer() const override { return m_sources.viewer; }

    std::optional<QString> sessionAssistantLabel(const QUuid& serverId,
                                                 const QString& sessionName) const override;
    QList<TmuxSession> visibleSessions(const QUuid& serverId) const override;
    QList<TmuxSession>
    switchableOtherSessions(const QUuid& serverId, const QString& excludingSession,
                            const std::optional<QString>& socketName) const override;
    QList<RecentlyUsedSession> switchableRecentSessions() const override;
    QList<WorkspaceItem> switchableWorkspaceItems(const Workspace& workspace) const override;

    // Labels and titles of a filed session.
    QString displayLabel(const WorkspaceItem& item) const override;
    std::optional<QDateTime> lastActivity(const WorkspaceItem& item) const override;
    bool isUsefulSessionTitle(const QString& title, const QUuid& serverId) const override;
    std::optional<QString> resolvedClaudeSessionId(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const LiveTitleKey& exactKey) const override;
    // How to reach a session: its server's address, its conversation and its working directory.
    SessionConnectionInfo connectionInfo(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName,
                                         const QString& displayName) const override;
    // The user a Claude conversation runs as: the live owner, else its workspace item's.
    std::optional<QString> resolvedClaudeOwnerUser(const QUuid& serverId,
                                                   const QString& sessionName,
                                                   const std::optional<QString>& socketName,
                                                   const LiveTitleKey& exactKey) const override;
    // The one display name of a live session, the agent's live title weighed first.
    QString displayLabel(const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName,
                         const std::optional<QString>& liveTitle) const override;
    QString displayLabel(const TmuxSession& session, const QUuid& serverId) const override;
    // The first workspace filing the session (socket compared exactly), if any.
    std::optional<QString> workspaceName(const QUuid& serverId, const QString& name,
                                         const std::optional<QString>& socket) const override;

    // Per-session facts (socket names as given).
    bool sessionHasRunningSubagents(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const override;
    // The agent a session is taken to run, from its command and recent screen; Claude when unknown.
    AgentProfile agentProfile(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const override;
    qint64 sessionRunningSubagentCount(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const override;

    // The conversation best known for a tmux session: live discovery first, then workspace items.
    std::optional<QString>
    bestKnownConversationId(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) const override;
    std::optional<ProviderSessionRef>
    bestKnownProviderSessionRef(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const override;

    // Read services over the sampling caches and the session lists.
    QList<SessionScrollbackSnapshot> sessionScrollbackSnapshots(
        const std::optional<SessionStateKey>& excludingCurrent) const override;

private:
    struct LabelTitles {
        std::optional<QString> liveTitle = std::nullopt;
        std::optional<QString> cachedTitle = std::nullopt;
        std::optional<QString> paneTitle = std::nullopt;
    };
    QString resolvedDisplayLabel(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName,
                                 const LabelTitles& titles) const;
    std::optional<AgentKind>
    agentKindAcrossSocketSpellings(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const;
    const TmuxSession* listedSession(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const;

    const Sources m_sources;
};

} // namespace pelicarte
