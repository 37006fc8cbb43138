// Starred favourites, their live state and reconnection, and the recently used list.
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/curation/ListSaving.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include "PelicarteCore/model/Workspace.h"

#include <algorithm>

namespace pelicarte {

namespace {

// Applied in noteRecentlyUsed only, after a new entry went in front, so what falls off is the tail
// of the list.
constexpr qsizetype recentlyUsedLimit = 25;
// Typing's writes of the recently used list wait until the keys have paused this long.
constexpr std::chrono::seconds recentlyUsedWritePause{1};
// Starred entries are not rewritten for a fresher sighting alone more often than this.
constexpr double favoriteRestampSeconds = 30;

const QString starredSource = QStringLiteral("starred");
const QString recentlyUsedSource = QStringLiteral("recentlyUsed");

// Gives the position of the first star that matches, or -1. The index refers to the list as passed
// in, so it must be used before that list changes again.
qsizetype indexOfStar(const QList<StarredSession>& starred, const QUuid& serverId,
                      const QString& sessionName, const std::optional<QString>& socketName) {
    const auto found = std::find_if(
        starred.cbegin(), starred.cend(),
        curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
    return found == starred.cend() ? -1 : found - starred.cbegin();
}

} // namespace

// m_sources has to be initialised first: the default initialisers of both published lists and the
// coalesced save's settings read from it. The coalesced save receives this object as its
// SavedList, through which it can reach writerAsItStands.
Favorites::Favorites(Sources sources)
    : m_sources(std::move(sources)),
      m_recentlyUsedSaves(CoalescedListSave::Sources{
          .saves = m_sources.saves,
          .source = recentlyUsedSource,
          .prefix = QStringLiteral("Couldn't save your recently-used sessions: "),
          .list = *this,
          .sleep = m_sources.loopSleep,
          .pause = recentlyUsedWritePause}) {}

// Builds the writer from the list as it is at the moment of the call, so a write put off by
// saveLater carries the uses noted since then, not the list as it was when the write was asked
// for.
std::shared_ptr<const ListWrite> Favorites::writerAsItStands() const {
    return curatedlists::writerOf(m_sources.recentlyUsedStore, m_recentlyUsedSessions.get());
}

void Favorites::loadStoredLists() {
    // Each list is loaded independently, so a missing store for one leaves the other's loading
    // unaffected. The order matters here: noteRecentlyUsed takes the first entry for the latest
    // use and cuts the list from its end.
    if (auto list = curatedlists::storedOrEmpty(m_sources.recentlyUsedStore))
        m_recentlyUsedSessions.set(
            curatedlists::newestFirst(std::move(*list), &RecentlyUsedSession::lastUsedAt));
    if (auto list = curatedlists::storedOrEmpty(m_sources.starredStore))
        m_starredSessions.set(
            curatedlists::newestFirst(std::move(*list), &StarredSession::starredAt));
}

// ---- Stars ----

bool Favorites::isStarred(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName) const {
    return indexOfStar(m_starredSessions.get(), serverId, sessionName, socketName) >= 0;
}

std::optional<int> Favorites::starPriority(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    const QList<StarredSession>& starred = m_starredSessions.get();
    const qsizetype index = indexOfStar(starred, serverId, sessionName, socketName);
    // The index is tested first, because at() must not be reached with -1.
    if (index < 0 || !starred.at(index).priority)
        return std::nullopt;
    return static_cast<int>(*starred.at(index).priority);
}

void Favorites::toggleStar(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) {
    const QDateTime now = m_sources.clock.now();
    // The removal doubles as the test: a count of 0 means there was no star, so one is added in
    // front. Doing both in one modify makes the toggle a single change of the published list.
    m_starredSessions.modify([&](QList<StarredSession>& list) {
        if (list.removeIf(curatedlists::sameSessionAs<StarredSession>(serverId, sessionName,
                                                                      socketName)) == 0)
            list.prepend(StarredSession{serverId, sessionName, socketName, now});
    });
    saveStarred();
}

void Favorites::setStar(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName, std::optional<int> priority) {
    // This refers to the published list itself, so the star is copied out of it below, before
    // modify changes the list.
    const QList<StarredSession>& starred = m_starredSessions.get();
    const qsizetype index = indexOfStar(starred, serverId, sessionName, socketName);
    // The new star keeps what the old one remembered; only identity and number are set here.
    StarredSession star =
        index >= 0 ? starred.at(index)
                   : StarredSession{serverId, sessionName, socketName, m_sources.clock.now()};
    // Numbers out of range are pulled to the nearest end, not refused: 0 becomes 1 and 12 becomes
    // 9. No number given clears the one the star had.
    star.priority = priority ? std::optional<qint64>(std::clamp(*priority, 1, 9)) : std::nullopt;
    m_starredSessions.modify([&](QList<StarredSession>& list) {
        // Removing before prepending leaves one star for the session, in front. With stars A, B,
        // C, setting B to 12 gives B with number 9, then A, C.
        list.removeIf(
            curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
        list.prepend(star);
    });
    saveStarred();
}

void Favorites::unstar(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) {
    // Without a star to remove, the published list is not touched and no write is started.
    if (!isStarred(serverId, sessionName, socketName))
        return;
    m_starredSessions.modify([&](QList<StarredSession>& list) {
        list.removeIf(
            curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
    });
    saveStarred();
}

// Passes on the list as it stands now, with no pause as for the recently used list. It is also the
// second step after captureFavoriteSnapshot, which changes a star in memory only.
void Favorites::saveStarred() {
    m_sources.saves.saveList(
        starredSource, QStringLiteral("Couldn't save your starred sessions: "),
        curatedlists::writerOf(m_sources.starredStore, m_starredSessions.get()));
}

// ---- Recently used ----

void Favorites::saveRecentlyUsed() {
    m_recentlyUsedSaves.saveNow();
}

void Favorites::flushRecentlyUsed() {
    m_recentlyUsedSaves.flush();
}

void Favorites::noteRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName, const QDateTime& at) {
    const QList<RecentlyUsedSession>& recents = m_recentlyUsedSessions.get();
    // Repeated use of the same session, such as typing in it, ends here: the order cannot change,
    // so the entry's time is replaced in place.
    if (!recents.isEmpty() &&
        curatedlists::isSameSession(recents.first(), serverId, sessionName, socketName)) {
        m_recentlyUsedSessions.changeQuietly(
            [&](QList<RecentlyUsedSession>& list) { list.first().lastUsedAt = at; });
    } else {
        m_recentlyUsedSessions.modify([&](QList<RecentlyUsedSession>& list) {
            // An older entry of the session goes first, so that moving it to the front does not
            // leave a duplicate.
            list.removeIf(curatedlists::sameSessionAs<RecentlyUsedSession>(serverId, sessionName,
                                                                           socketName));
            list.prepend(RecentlyUsedSession{serverId, sessionName, socketName, at});
            // At most one entry was added, so at most the oldest is cut: a 26th session pushes out
            // the last one, while moving a session already among the 25 drops nobody. The check
            // also keeps resize from padding a shorter list with blank entries.
            if (list.size() > recentlyUsedLimit)
                list.resize(recentlyUsedLimit);
        });
    }
    // Needed on both paths, since the quiet one also changed a time that belongs in the store.
    m_recentlyUsedSaves.saveLater();
}

void Favorites::forgetRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) {
    // The removal is tried on a copy, so the published list is set, and written, only when an
    // entry really went.
    QList<RecentlyUsedSession> list = m_recentlyUsedSessions.get();
    if (list.removeIf(curatedlists::sameSessionAs<RecentlyUsedSession>(serverId, sessionName,
                                                                       socketName)) == 0)
        return;
    m_recentlyUsedSessions.set(list);
    saveRecentlyUsed();
}

void Favorites::forgetRecentlyUsedNoLongerListed(
    const QUuid& serverId,
    const std::function<bool(const QString&, const std::optional<QString>&)>& stillListed) {
    QList<RecentlyUsedSession> kept = m_recentlyUsedSessions.get();
    if (kept.removeIf([&](const RecentlyUsedSession& entry) {
            // The server is compared first, so stillListed is asked only about this server's
            // entries and those of other servers stay.
            return entry.serverId == serverId &&
                   !stillListed(entry.tmuxSessionName, entry.socketName);
        }) == 0)
        return;
    m_recentlyUsedSessions.set(kept);
    saveRecentlyUsed();
}

// ---- Live state ----

QSet<QString> Favorites::liveStarredSessionIds() const {
    // The ids are built with the same rowId that favoriteLiveState compares with a star's id(), so
    // a star can be looked up in this set by its id.
    QSet<QString> ids;
    const auto& listed = m_sources.directory.sessionsByServerId().get();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        for (const TmuxSession& session : it.value())
            ids.insert(StarredSession::rowId(it.key(), session.socketName, session.name));
    return ids;
}

// Returns a copy, which stays valid when the list changes later.
std::optional<StarredSession> Favorites::favorite(const SessionRef& ref) const {
    const QList<StarredSession>& starred = m_starredSessions.get();
    const qsizetype index = indexOfStar(starred, ref.serverId, ref.sessionName, ref.socketName);
    return index < 0 ? std::nullopt : std::optional(starred.at(index));
}

// A star's id names its server, so only that server's sessions can make it live; the rows of a
// group ask once each and need not gather every server's sessions.
std::optional<FavoriteReconnect::LiveState>
Favorites::favoriteLiveState(const SessionRef& ref) const {
    const std::optional<StarredSession> star = favorite(ref);
    if (!star)
        return std::nullopt;
    // One row id against the server's listing, with no set of them all for every row drawn.
    const QString id = star->id();
    // A server with no listing yields an empty list, so its stars count as not listed.
    const QList<TmuxSession> listed =
        m_sources.directory.sessionsByServerId().get().value(ref.serverId);
    return FavoriteReconnect::liveState(
        *star, std::any_of(listed.cbegin(), listed.cend(), [&](const TmuxSession& session) {
            return StarredSession::rowId(ref.serverId, session.socketName, session.name) == id;
        }));
}

std::optional<QDateTime> Favorites::disconnectedFavoriteLastSeen(const SessionRef& ref) const {
    const std::optional<FavoriteReconnect::LiveState> live = favoriteLiveState(ref);
    if (!live || *live == FavoriteReconnect::LiveState::connected)
        return std::nullopt;
    // The dereference relies on the check above: favoriteLiveState gives a state only when the
    // star exists, and nothing changes the list in between. The time itself can still be absent.
    return favorite(ref)->lastSeenConnected;
}

std::optional<QString> Favorites::rememberedFavoriteTitle(const SessionRef& ref) const {
    const std::optional<FavoriteReconnect::LiveState> live = favoriteLiveState(ref);
    if (!live || *live == FavoriteReconnect::LiveState::connected)
        return std::nullopt;
    const std::optional<QString> title = favorite(ref)->lastTitle;
    // An empty remembered title is treated like none, so a caller that gets a title can show it as
    // it is.
    if (!title || title->isEmpty())
        return std::nullopt;
    return title;
}

bool Favorites::captureFavoriteSnapshot(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName,
                                        const FavoriteReconnect::LiveSnapshot& live) {
    const QList<StarredSession>& starred = m_starredSessions.get();
    // Both sides are brought to their canonical form, so two spellings of one socket can match
    // here, whereas indexOfStar compares through sameSessionAs.
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    const auto entry =
        std::find_if(starred.cbegin(), starred.cend(), [&](const StarredSession& candidate) {
            return candidate.serverId == serverId && candidate.tmuxSessionName == sessionName &&
                   Workspace::canonicalSocket(candidate.socketName) == socket;
        });
    if (entry == starred.cend())
        return false;
    // The snapshot is a changed copy of the star; the original stays as it was so that the two can
    // be compared to decide whether the change is worth keeping.
    const StarredSession snapshot =
        FavoriteReconnect::capturingLiveSnapshot(*entry, live, m_sources.clock.now());
    if (!FavoriteReconnect::snapshotWorthPersisting(*entry, snapshot, favoriteRestampSeconds))
        return false;
    // The position is taken before modify, because changing the list may detach its storage and
    // leave the iterator dangling. Writing at the index keeps the star's place.
    const qsizetype index = entry - starred.cbegin();
    m_starredSessions.modify([&](QList<StarredSession>& list) { list[index] = snapshot; });
    return true;
}

// ---- Reconnection ----

SessionRef Favorites::rekeyFavoriteOntoNewSession(const SessionRef& oldRef,
                                                  const QString& newName) {
    // Stays absent when the server's listing does not hold the new name yet; the star and the
    // returned reference then both carry no socket.
    std::optional<QString> socket;
    const QList<TmuxSession> listed =
        m_sources.directory.sessionsByServerId().get().value(oldRef.serverId);
    const auto session = std::find_if(listed.cbegin(), listed.cend(),
                                      [&](const TmuxSession& s) { return s.name == newName; });
    if (session != listed.cend())
        socket = session->socketName;
    // Built before the star is looked up, so the caller gets a usable reference to the new session
    // even when the star is gone.
    const SessionRef result{oldRef.serverId, newName, socket,
                            m_sources.sampling.publishedState({oldRef.serverId, newName, socket}),
                            std::nullopt};

    // Found afresh: the star may have gone or been renumbered while the session started.
    const qsizetype index = indexOfStar(m_starredSessions.get(), oldRef.serverId,
                                        oldRef.sessionName, oldRef.socketName);
    if (index < 0)
        return result;
    const QDateTime now = m_sources.clock.now();
    // Only name, socket and last-seen time change, so the star keeps its place, number,
    // first-starred time and remembered title. The index is still valid, as nothing has changed
    // the list since it was found.
    m_starredSessions.modify([&](QList<StarredSession>& list) {
        StarredSession& star = list[index];
        star.tmuxSessionName = newName;
        star.socketName = socket;
        star.lastSeenConnected = now;
    });
    saveStarred();
    return result;
}

} // namespace pelicarte
