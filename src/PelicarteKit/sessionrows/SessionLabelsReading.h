#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/sessionrows/SessionScrollbackSnapshot.h"
#include "PelicarteKit/windows/BestKnownConversations.h"

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

struct AgentProfile;
class SharedServerViewer;

// What a session is called and which sessions the viewer sees, as other features and the
// screens read it: display labels, the sessions one may switch to, how to reach a session and
// the per-session facts the rows show.
class SessionLabelsReading : public BestKnownConversations {
public:
    // The viewer on shared servers, whose sight the lists here keep to.
    virtual const SharedServerViewer& viewer() const = 0;

    virtual std::optional<QString> sessionAssistantLabel(const QUuid& serverId,
                                                         const QString& sessionName) const = 0;
    // The listed sessions of a server the viewer may see.
    virtual QList<TmuxSession> visibleSessions(const QUuid& serverId) const = 0;
    // What a session switcher offers besides the session it is on.
    virtual QList<TmuxSession>
    switchableOtherSessions(const QUuid& serverId, const QString& excludingSession,
                            const std::optional<QString>& socketName) const = 0;
    virtual QList<RecentlyUsedSession> switchableRecentSessions() const = 0;
    virtual QList<WorkspaceItem> switchableWorkspaceItems(const Workspace& workspace) const = 0;

    // Labels and titles of a filed session.
    virtual QString displayLabel(const WorkspaceItem& item) const = 0;
    virtual std::optional<QDateTime> lastActivity(const WorkspaceItem& item) const = 0;
    virtual bool isUsefulSessionTitle(const QString& title, const QUuid& serverId) const = 0;
    // The Claude conversation a session runs, the exact key's live title weighed first.
    virtual std::optional<QString> resolvedClaudeSessionId(const QUuid& serverId,
                                                           const QString& sessionName,
                                                           const std::optional<QString>& socketName,
                                                           const LiveTitleKey& exactKey) const = 0;
    // How to reach a session: its server's address, its conversation and its working directory.
    virtual SessionConnectionInfo connectionInfo(const QUuid& serverId, const QString& sessionName,
                                                 const std::optional<QString>& socketName,
                                                 const QString& displayName) const = 0;
    // The user a Claude conversation runs as: the live owner, else its workspace item's.
    virtual std::optional<QString> resolvedClaudeOwnerUser(const QUuid& serverId,
                                                           const QString& sessionName,
                                                           const std::optional<QString>& socketName,
                                                           const LiveTitleKey& exactKey) const = 0;
    // The one display name of a live session, the agent's live title weighed first.
    virtual QString displayLabel(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName,
                                 const std::optional<QString>& liveTitle) const = 0;
    virtual QString displayLabel(const TmuxSession& session, const QUuid& serverId) const = 0;
    // The first workspace filing the session (socket compared exactly), if any.
    virtual std::optional<QString> workspaceName(const QUuid& serverId, const QString& name,
                                                 const std::optional<QString>& socket) const = 0;

    // Per-session facts (socket names as given).
    virtual bool sessionHasRunningSubagents(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const = 0;
    // The agent a session is taken to run, from its command and recent screen; Claude when
    // unknown.
    virtual AgentProfile agentProfile(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const = 0;
    virtual qint64 sessionRunningSubagentCount(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const = 0;

    // The recent screens of the sampled sessions, all but the one given.
    virtual QList<SessionScrollbackSnapshot>
    sessionScrollbackSnapshots(const std::optional<SessionStateKey>& excludingCurrent) const = 0;

    // The first non-empty title under the socket as given, then absent, then canonical.
    static std::optional<QString>
    titleAcrossSocketSpellings(const QHash<LiveTitleKey, QString>& titles, const QUuid& serverId,
                               const QString& sessionName,
                               const std::optional<QString>& socketName);

protected:
    ~SessionLabelsReading() = default;
};

} // namespace pelicarte
