#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"
#include "PelicarteKit/workspacelist/OtherTerminalsMembership.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The computed session groups as other features and the views see them, each worked out afresh
// from the published values on request; their changes come from SessionGroupChanges.
class SessionGroupsReading : public OtherTerminalsMembership {
public:
    // Session references of the favourites: starred, recently used (stored and most recent
    // first), and when each recently used one was last used, by id.
    virtual QList<SessionRef> starredSessionRefs() const = 0;
    virtual QList<SessionRef> recentlyUsedSessionRefs() const = 0;
    virtual QList<SessionRef> recentlyUsedSessionRefsOrdered() const = 0;
    virtual QHash<QString, QDateTime> recentlyUsedLastUsedById() const = 0;

    // Computed groups, each in recent-activity order.
    virtual QList<SessionRef> attentionNeededSessions() const = 0;
    virtual QList<SessionRef> rateLimitedSessions() const = 0;
    virtual QList<SessionRef> inProgressSessions() const = 0;
    virtual QList<SessionRef> brokenConnectionSessions() const = 0;
    virtual QList<SessionRef> sessionsNeedingYou() const = 0;
    virtual QList<SessionRef> sessionRefs(PseudoWorkspaceKind group) const = 0;
    virtual QList<SessionRef> sessionRefsInWorkspace(const QUuid& workspaceId) const = 0;
    // Whether the workspace holds an item of the session, shown or not.
    virtual bool workspaceFiles(const QUuid& workspaceId, const SessionStateKey& key) const = 0;
    // What the rows of the other terminals and the deputies say of a session.
    virtual QString otherTerminalLabel(const SessionRef& ref) const = 0;
    virtual QString deputyLabel(const SessionRef& ref) const = 0;
    virtual std::optional<QString> deputySubtitle(const SessionRef& ref) const = 0;
    // The name of the session's server when another server shown lists a session of the same
    // name and socket, so that the rows of the two say whose each is; else none.
    virtual std::optional<QString> serverOfRepeatedName(const SessionRef& ref) const = 0;
    // What every view of a workspace shows and counts: its visible items that are not on a
    // hidden server and that the viewer may see, in stored order.
    virtual QList<WorkspaceItem> shownWorkspaceItems(const Workspace& workspace) const = 0;
    // Not on a hidden server and visible to the viewer.
    virtual bool shownInGroups(const QUuid& serverId, const QString& sessionName) const = 0;

protected:
    ~SessionGroupsReading() = default;
};

} // namespace pelicarte
