// Letting go of sessions that have gone.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

namespace {

// What a listing says of one server: its sessions by name and canonical socket, and the sockets
// that failed to answer, whose sessions may well still run.
class ListedSessions {
public:
    ListedSessions(const QUuid& serverId, const QList<TmuxSession>& sessions,
                   const QList<std::optional<QString>>& unansweredSockets)
        : m_serverId(serverId) {
        for (const TmuxSession& session : sessions)
            m_live.insert(key(session.name, session.socketName));
        for (const std::optional<QString>& socket : unansweredSockets)
            m_unanswered.append(Workspace::canonicalSocket(socket));
    }

    // Whether an entry of the server may stay.
    bool keeps(const QString& sessionName, const std::optional<QString>& socketName) const {
        return m_live.contains(key(sessionName, socketName)) ||
               m_unanswered.contains(Workspace::canonicalSocket(socketName));
    }

private:
    SessionStateKey key(const QString& sessionName, const std::optional<QString>& socket) const {
        return {m_serverId, sessionName, Workspace::canonicalSocket(socket)};
    }

    QUuid m_serverId;
    QSet<SessionStateKey> m_live;
    QList<std::optional<QString>> m_unanswered;
};

// Removes the entries of the list that match; true when any went.
template <typename Entry, typename Match>
bool removeEntries(Published<QList<Entry>>& list, Match matches) {
    QList<Entry> kept = list.get();
    if (kept.removeIf(matches) == 0)
        return false;
    list.set(kept);
    return true;
}

template <typename Entry>
bool removeGone(Published<QList<Entry>>& list, const QUuid& serverId,
                const ListedSessions& listed) {
    return removeEntries(list, [&](const Entry& entry) {
        return entry.serverId == serverId && !listed.keeps(entry.tmuxSessionName, entry.socketName);
    });
}

// Removes the workspace items that match and dates the workspaces that lost one; true when any
// did. Nothing is saved.
template <typename Match>
bool removeItems(Published<QList<Workspace>>& workspaces, const QDateTime& now, Match matches) {
    QList<Workspace> list = workspaces.get();
    bool changed = false;
    for (Workspace& workspace : list)
        if (workspace.items.removeIf(matches) > 0) {
            workspace.updatedAt = now;
            changed = true;
        }
    if (changed)
        workspaces.set(list);
    return changed;
}

} // namespace

// Sockets are compared canonically: an entry filed under "default" or "" names the session a
// listing reports on the default socket. Entries of a socket that failed to answer stay.
void AppModel::pruneStaleWorkspaceItems(const QUuid& serverId,
                                        const QList<TmuxSession>& liveSessions,
                                        const QList<std::optional<QString>>& unansweredSockets) {
    const ListedSessions listed(serverId, liveSessions, unansweredSockets);
    if (removeItems(workspaceList().workspaces, m_dependencies.clock(),
                    [&](const WorkspaceItem& item) {
                        return item.serverId == serverId &&
                               !listed.keeps(item.tmuxSessionName, item.socketName);
                    }))
        workspaceList().saveWorkspaces();
    if (removeGone(favorites().recentlyUsedSessions, serverId, listed))
        favorites().saveRecentlyUsed();
    // Stars outlive their sessions: an ended favourite is shown and reconnected from its star.
}

void AppModel::forgetSessionEverywhere(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    if (removeItems(workspaceList().workspaces, m_dependencies.clock(),
                    [&](const WorkspaceItem& item) {
                        return item.serverId == serverId && item.tmuxSessionName == sessionName &&
                               Workspace::canonicalSocket(item.socketName) == socket;
                    }))
        workspaceList().saveWorkspaces();
    favorites().forgetRecentlyUsed(serverId, sessionName, socketName);
}

} // namespace pelicarte
