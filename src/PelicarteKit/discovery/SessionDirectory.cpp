/*
 * Holds what each server lists in published maps keyed by server id, and changes them through the
 * note, drop and forget calls. A listing replaces a server's whole roster, while a created session
 * is added to or taken from it by address, that is by name and socket. Host names and deputy cards
 * go through setEntry, where an empty optional stands for no entry.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"

#include "PelicarteKit/events/PublishedChanges.h"

#include <algorithm>

namespace pelicarte {

namespace {

// Sockets are compared as they stand, without a canonical form: an absent socket and "" are two
// addresses.
bool sameAddress(const TmuxSession& a, const TmuxSession& b) {
    return a.name == b.name && a.socketName == b.socketName;
}

} // namespace

qsizetype SessionDirectory::totalLiveSessionCount() const {
    qsizetype total = 0;
    for (const QList<TmuxSession>& sessions : m_sessionsByServerId.get())
        total += sessions.size();
    return total;
}

void SessionDirectory::noteListing(const QUuid& serverId, const QList<TmuxSession>& sessions) {
    m_sessionsByServerId.modify(
        [&](QHash<QUuid, QList<TmuxSession>>& rosters) { rosters.insert(serverId, sessions); });
}

void SessionDirectory::noteCreatedSession(const QUuid& serverId, const TmuxSession& session) {
    m_sessionsByServerId.modify([&](QHash<QUuid, QList<TmuxSession>>& rosters) {
        // operator[] starts an empty roster for a server that has none, so a created session shows
        // even before the first listing.
        QList<TmuxSession>& roster = rosters[serverId];
        if (std::none_of(roster.cbegin(), roster.cend(),
                         [&](const TmuxSession& listed) { return sameAddress(listed, session); }))
            roster.append(session);
    });
}

void SessionDirectory::withdrawCreatedSession(const QUuid& serverId, const TmuxSession& session) {
    // Without this check operator[] below would insert an empty roster, and the server would then
    // look listed to code that tests contains.
    if (!m_sessionsByServerId.get().contains(serverId))
        return;
    m_sessionsByServerId.modify([&](QHash<QUuid, QList<TmuxSession>>& rosters) {
        rosters[serverId].removeIf(
            [&](const TmuxSession& listed) { return sameAddress(listed, session); });
    });
}

void SessionDirectory::noteSessionOwners(const QUuid& serverId,
                                         const QHash<QString, QSet<QString>>& owners) {
    m_sessionOwnersByServerId.modify(
        [&](QHash<QUuid, QHash<QString, QSet<QString>>>& map) { map.insert(serverId, owners); });
}

void SessionDirectory::noteSessionLabels(const QUuid& serverId,
                                         const QHash<QString, QString>& labels) {
    m_sessionLabelsByServerId.modify(
        [&](QHash<QUuid, QHash<QString, QString>>& map) { map.insert(serverId, labels); });
}

void SessionDirectory::noteRemoteHostname(const QUuid& serverId, const QString& hostname) {
    setEntry(m_remoteHostnamesByServerId, serverId, std::optional(hostname));
}

void SessionDirectory::noteDeputyCards(const QUuid& serverId,
                                       const QList<DeputyDirectoryCard>& cards) {
    setEntry(m_deputyDirectoryCardsByServerId, serverId, std::optional(cards));
}

void SessionDirectory::dropDeputyCards(const QUuid& serverId) {
    setEntry(m_deputyDirectoryCardsByServerId, serverId,
             std::optional<QList<DeputyDirectoryCard>>());
}

void SessionDirectory::forgetServer(const QUuid& serverId) {
    m_sessionsByServerId.modify([&](auto& map) { map.remove(serverId); });
    m_deputyDirectoryCardsByServerId.modify([&](auto& map) { map.remove(serverId); });
}

} // namespace pelicarte
