#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace pelicarte {

class SessionGroupsReading;

// Which recently used sessions show before their group's show-more control, the order of that
// group, and the starred sessions left over for "More favorites". Read afresh from the groups at
// each refresh; nothing is kept.
namespace SidebarFavorites {

// The first five recents always; a later one when starred and used within 48 hours, or when its
// agent is still there and it was used within 40 minutes.
QStringList recentlyUsedVisibleIds(const SessionGroupsReading& groups, const QDateTime& now);
// The visible ones in their order, then the others in recents order.
QList<SessionRef> recentlyUsedEntries(const SessionGroupsReading& groups,
                                      const QStringList& visibleIds);
// The starred sessions, by star priority, that are not among the visible recents.
QList<SessionRef> moreFavoriteEntries(const SessionGroupsReading& groups,
                                      const QStringList& visibleIds);

} // namespace SidebarFavorites

} // namespace pelicarte
