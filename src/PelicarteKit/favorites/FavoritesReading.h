#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/policy/FavoriteReconnect.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The starred and recently used sessions as other features see them.
class FavoritesReading {
public:
    virtual const Published<QList<RecentlyUsedSession>>& recentlyUsedSessions() const = 0;
    virtual const Published<QList<StarredSession>>& starredSessions() const = 0;
    // The row ids of every session listed now, starred or not.
    virtual QSet<QString> liveStarredSessionIds() const = 0;
    // The session's star, found by server, name and exact socket.
    virtual std::optional<StarredSession> favorite(const SessionRef& ref) const = 0;
    // Found so too: whether it is starred, and the star's number, absent when unstarred or
    // starred without one.
    virtual bool isStarred(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const = 0;
    virtual std::optional<int> starPriority(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const = 0;
    // None when the session is not starred.
    virtual std::optional<FavoriteReconnect::LiveState>
    favoriteLiveState(const SessionRef& ref) const = 0;
    // What an ended star remembers: both absent for a session that is not starred or is live.
    virtual std::optional<QDateTime> disconnectedFavoriteLastSeen(const SessionRef& ref) const = 0;
    virtual std::optional<QString> rememberedFavoriteTitle(const SessionRef& ref) const = 0;

protected:
    ~FavoritesReading() = default;
};

} // namespace pelicarte
