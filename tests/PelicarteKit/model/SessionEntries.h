/*
 * Builds workspace items, workspaces, recents, stars and listed sessions from just the fields a
 * test cares about, and reduces a list of them to session names for comparing. Times are fixed, so
 * they never depend on the clock, while ids are fresh on each call. An omitted socket stays an
 * absent optional, which is not the same value as an empty name.
 */
#pragma once

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"

#include <QUuid>

#include <optional>
#include <type_traits>

namespace pelicarte::testing {

using Socket = std::optional<QString>;

inline WorkspaceItem item(const QUuid& serverId, const QString& name, Socket socket = {},
                          std::optional<QString> cachedTitle = {}) {
    WorkspaceItem result;
    // Two items made from the same arguments still differ by id, so compare their names or keep
    // the returned item.
    result.id = QUuid::createUuid();
    result.serverId = serverId;
    result.tmuxSessionName = name;
    result.socketName = std::move(socket);
    result.cachedTitle = std::move(cachedTitle);
    return result;
}

inline Workspace workspace(const QString& name, QList<WorkspaceItem> items, qint64 sortIndex = 0,
                           const QDateTime& updatedAt = QDateTime::fromSecsSinceEpoch(1'000,
                                                                                      Qt::UTC)) {
    Workspace result;
    result.id = QUuid::createUuid();
    result.name = name;
    result.items = std::move(items);
    result.sortIndex = sortIndex;
    // Both times come from one argument, so a new workspace looks as if it was never changed after
    // its creation.
    result.createdAt = updatedAt;
    result.updatedAt = updatedAt;
    return result;
}

inline RecentlyUsedSession recent(const QUuid& serverId, const QString& name, Socket socket = {}) {
    return {serverId, name, std::move(socket), QDateTime::fromSecsSinceEpoch(1'000, Qt::UTC)};
}

inline StarredSession star(const QUuid& serverId, const QString& name, Socket socket = {}) {
    StarredSession result;
    result.serverId = serverId;
    result.tmuxSessionName = name;
    result.socketName = std::move(socket);
    result.starredAt = QDateTime::fromSecsSinceEpoch(1'000, Qt::UTC);
    return result;
}

inline TmuxSession listed(const QString& name, Socket socket = {},
                          std::optional<QString> title = {}) {
    TmuxSession session;
    session.name = name;
    session.socketName = std::move(socket);
    session.title = std::move(title);
    return session;
}

// The session names of a list of entries (items, stars, recents or listed sessions), in order.
template <typename Entry> QStringList names(const QList<Entry>& entries) {
    QStringList result;
    for (const Entry& entry : entries) {
        // A listed session keeps its name in a different field. The choice is made at compile time
        // because the branch not taken is then not compiled for Entry; a plain if would require
        // both fields on every type.
        if constexpr (std::is_same_v<Entry, TmuxSession>)
            result.append(entry.name);
        else
            result.append(entry.tmuxSessionName);
    }
    return result;
}

} // namespace pelicarte::testing
