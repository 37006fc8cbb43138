// Filing listed sessions that no workspace holds: by synced hash, else into the default workspace.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include <algorithm>

namespace pelicarte {

namespace {

// A session counts as filed under its canonical socket, so an item stored under "default" or ""
// files the session a listing reports on the default socket.
SessionStateKey filingKey(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName) {
    // Stored items and listed sessions must both get their key here. With a raw socket on one
    // side, a session already held by a workspace would look unfiled and be added a second time.
    return {serverId, sessionName, Workspace::canonicalSocket(socketName)};
}

// Covers every workspace, not just the default one, so an item anywhere is enough to keep its
// session from being filed again.
QSet<SessionStateKey> filedSessions(const QList<Workspace>& workspaces) {
    QSet<SessionStateKey> filed;
    for (const Workspace& workspace : workspaces)
        for (const WorkspaceItem& item : workspace.items)
            filed.insert(filingKey(item.serverId, item.tmuxSessionName, item.socketName));
    return filed;
}

// The item keeps the socket just as it was listed; it is made canonical only when a key is built
// for comparison.
WorkspaceItem newItem(const QUuid& serverId, const TmuxSession& session) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = session.name;
    item.socketName = session.socketName;
    return item;
}

// An absent hash list and an empty one mean the same here.
bool carriesHashes(const Workspace& workspace) {
    return workspace.syncedSessionHashes && !workspace.syncedSessionHashes->isEmpty();
}

} // namespace

// Works on a copy of the workspaces and publishes it once at the end, so observers see the whole
// pass as one change. With no hashes waiting in any workspace it leaves before looking at the
// server or its roster.
void AppModel::fileSessionsBySyncedHash(const QUuid& serverId) {
    QList<Workspace> list = workspaceList().workspaces.get();
    if (std::none_of(list.cbegin(), list.cend(), carriesHashes))
        return;
    // The saved server is needed for its host name, port and user name, which go into each hash
    // beside the session's own name and socket.
    const Server* server = savedServer(serverId);
    const auto roster = sessionDirectory().sessionsByServerId.get().constFind(serverId);
    if (!server || roster == sessionDirectory().sessionsByServerId.get().cend())
        return;
    QSet<SessionStateKey> filed = filedSessions(list);
    bool changed = false;
    for (const TmuxSession& session : *roster) {
        const SessionStateKey key = filingKey(serverId, session.name, session.socketName);
        if (filed.contains(key))
            continue;
        const QString hash = WorkspaceSyncHash::session(
            server->hostname, server->port, server->username, session.name, session.socketName);
        // If several workspaces hold the same hash, the first in list order takes the session, and
        // the others keep their copy of the hash.
        const auto target = std::find_if(list.begin(), list.end(), [&](const Workspace& w) {
            return w.syncedSessionHashes && w.syncedSessionHashes->contains(hash);
        });
        if (target == list.end())
            continue;
        target->items.append(newItem(serverId, session));
        target->updatedAt = m_dependencies.clock();
        // A hash is used up once its session is filed. With hashes [a, b], filing a leaves [b];
        // filing b empties the list, which is then reset to absent.
        target->syncedSessionHashes->removeAll(hash);
        if (target->syncedSessionHashes->isEmpty())
            target->syncedSessionHashes.reset();
        // Keeps a second roster entry with the same canonical key from being filed again in this
        // pass.
        filed.insert(key);
        changed = true;
    }
    if (!changed)
        return;
    workspaceList().workspaces.set(list);
    saveWorkspaces();
}

// The synced hashes go first, so a session with a known home lands there and only the rest fall
// through to the default workspace. The workspace list is read after that step and so already
// contains what it filed.
void AppModel::backfillUnfiledSessions(const QUuid& serverId) {
    fileSessionsBySyncedHash(serverId);
    const std::optional<QUuid> defaultId = defaultWorkspaceId();
    const auto roster = sessionDirectory().sessionsByServerId.get().constFind(serverId);
    if (!defaultId || roster == sessionDirectory().sessionsByServerId.get().cend())
        return;
    // A copy, because the roster is read again further down, after the new workspaces have been
    // published and saved.
    const QList<TmuxSession> sessions = *roster;
    QList<Workspace> list = workspaceList().workspaces.get();
    QSet<SessionStateKey> filed = filedSessions(list);
    bool changed = false;
    for (const TmuxSession& session : sessions) {
        const SessionStateKey key = filingKey(serverId, session.name, session.socketName);
        // The dismissed set is asked with the socket as listed, while the filed set is asked with
        // the canonical one; each lookup has to match the way its set was filled.
        if (filed.contains(key) ||
            m_dismissedEndedSessions.contains({serverId, session.name, session.socketName}) ||
            sessionBelongsOnlyInOtherTerminals(serverId, session.name, session.socketName))
            continue;
        const auto target = std::find_if(list.begin(), list.end(),
                                         [&](const Workspace& w) { return w.id == *defaultId; });
        // The default id may name no workspace in the list; the session then stays unfiled.
        if (target == list.end())
            continue;
        target->items.append(newItem(serverId, session));
        target->updatedAt = m_dependencies.clock();
        filed.insert(key);
        changed = true;
    }
    if (changed) {
        workspaceList().workspaces.set(list);
        saveWorkspaces();
    }
    if (m_dismissedEndedSessions.isEmpty())
        return;
    // Dismissals last only as long as the session is listed. With A and B dismissed and a roster
    // of B and C, A is dropped, so a later session of that name can be filed again. Entries of
    // other servers are left alone.
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session : sessions)
        listed.insert({serverId, session.name, session.socketName});
    m_dismissedEndedSessions.removeIf([&](const SessionStateKey& key) {
        return key.serverId == serverId && !listed.contains(key);
    });
}

} // namespace pelicarte
