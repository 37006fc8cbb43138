#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include "PelicarteCore/policy/FavoriteReconnect.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

// What other features ask of the starred and recently used sessions: to note a use, to forget
// sessions that went, to remember a star's live snapshot and to move a star onto a new session.
class FavoritesAsking {
public:
    // Puts the session first in the recent list, used at that time (the list keeps the 25
    // latest). A session already first only takes the time, which nothing follows, so nothing is
    // announced. The list is written once the uses pause for a second, off this thread, so that
    // a run of keys costs each key next to nothing.
    virtual void noteRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName,
                                  const QDateTime& at) = 0;
    // Removes recent entries of exactly this server, name and stored socket spelling.
    virtual void forgetRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) = 0;
    // Removes the server's recent entries whose session stillListed(name, socket) rejects, and
    // saves the list when any went.
    virtual void forgetRecentlyUsedNoLongerListed(
        const QUuid& serverId,
        const std::function<bool(const QString&, const std::optional<QString>&)>& stillListed) = 0;

    // The first favourite of the session (canonical socket) takes the live snapshot when it is
    // worth saving; true when it did. Nothing is saved.
    virtual bool captureFavoriteSnapshot(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName,
                                         const FavoriteReconnect::LiveSnapshot& live) = 0;
    virtual void saveStarred() = 0;
    // Stars the session or renumbers its star (clamped to 1 to 9; none = no number), keeping
    // what it remembers and its first-starred time, and moves it to the front.
    virtual void setStar(const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName, std::optional<int> priority) = 0;
    // Removes the session's star with all it remembers.
    virtual void unstar(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) = 0;
    // Moves the star of oldRef onto the new session in place; the new session's reference.
    virtual SessionRef rekeyFavoriteOntoNewSession(const SessionRef& oldRef,
                                                   const QString& newName) = 0;

protected:
    ~FavoritesAsking() = default;
};

} // namespace pelicarte
