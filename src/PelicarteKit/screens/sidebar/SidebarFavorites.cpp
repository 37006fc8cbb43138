/*
 * Splits recent and starred sessions into the lists the sidebar shows, as plain functions without
 * state. The choice itself is made by SidebarFavoritesPlan on string ids; the code here gathers
 * its input and turns ids back into sessions. The two entry functions take a list of visible ids
 * such as recentlyUsedVisibleIds() returns, and both need the same list, or a session could appear
 * in both groups or in neither.
 */
#include "PelicarteKit/screens/sidebar/SidebarFavorites.h"

#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

#include "PelicarteCore/presentation/SidebarFavoritesPlan.h"

#include <QSet>

namespace pelicarte {

namespace {

constexpr qsizetype recentsCap = 5;
// Both windows are in seconds: 48 × 3600 = 172800 and 40 × 60 = 2400.
constexpr double starredWindowSeconds = 172800;
constexpr double activeWindowSeconds = 2400;

QStringList idsOf(const QList<SessionRef>& refs) {
    QStringList ids;
    ids.reserve(refs.size());
    for (const SessionRef& ref : refs)
        ids.append(ref.id());
    return ids;
}

} // namespace

QStringList SidebarFavorites::recentlyUsedVisibleIds(const SessionGroupsReading& groups,
                                                     const QDateTime& now) {
    const QList<SessionRef> recents = groups.recentlyUsedSessionRefsOrdered();
    SidebarFavoritesPlan::RecentsInput<QString> input;
    input.recents = idsOf(recents);
    input.cap = recentsCap;
    for (const SessionRef& starred : groups.starredSessionRefs())
        input.starred.insert(starred.id());
    input.lastUsedById = groups.recentlyUsedLastUsedById();
    input.now = now;
    input.window = starredWindowSeconds;
    input.activeWindow = activeWindowSeconds;
    // An agent is still there unless the sampler saw its shell come back.
    for (const SessionRef& recent : recents)
        if (recent.state != AwaitingState::shellAfterAgent)
            input.activeIds.insert(recent.id());
    return SidebarFavoritesPlan::visibleRecentsWithStarred(input);
}

QList<SessionRef> SidebarFavorites::recentlyUsedEntries(const SessionGroupsReading& groups,
                                                        const QStringList& visibleIds) {
    const QList<SessionRef> recents = groups.recentlyUsedSessionRefsOrdered();
    // insert() replaces an earlier value, so the walk goes from back to front and the front one is
    // written last.
    QHash<QString, SessionRef> byId;
    // The first of two with one id wins.
    for (auto recent = recents.crbegin(); recent != recents.crend(); ++recent)
        byId.insert(recent->id(), *recent);
    QList<SessionRef> entries;
    const QSet<QString> visible(visibleIds.cbegin(), visibleIds.cend());
    // An id with no matching recent is skipped, so a list worked out a little earlier does no
    // harm. With recents a, b, c, d and visible ids d, a, the result is d, a, b, c.
    for (const QString& id : visibleIds)
        if (const auto found = byId.constFind(id); found != byId.cend())
            entries.append(*found);
    for (const SessionRef& recent : recents)
        if (!visible.contains(recent.id()))
            entries.append(recent);
    return entries;
}

QList<SessionRef> SidebarFavorites::moreFavoriteEntries(const SessionGroupsReading& groups,
                                                        const QStringList& visibleIds) {
    const QList<SessionRef> starred = groups.starredSessionRefs();
    const QStringList more = SidebarFavoritesPlan::moreFavorites(idsOf(starred), visibleIds);
    // Used for membership alone: the loop below walks the starred list, so its order decides the
    // result, not the order of the ids in more.
    const QSet<QString> wanted(more.cbegin(), more.cend());
    QList<SessionRef> entries;
    for (const SessionRef& ref : starred)
        if (wanted.contains(ref.id()))
            entries.append(ref);
    return entries;
}

} // namespace pelicarte
