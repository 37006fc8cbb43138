#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"

#include <QList>
#include <QSet>
#include <QString>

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

protected:
    ~FavoritesReading() = default;
};

} // namespace pelicarte
