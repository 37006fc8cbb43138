/*
 * Keeps the published map of stale servers and calls modify just when an entry would change, so
 * repeated reports of one outage, or of a server that answers, leave the published value alone.
 */
#include "PelicarteKit/discovery/StaleSnapshots.h"

namespace pelicarte {

void StaleSnapshots::noteStaleSince(const QUuid& serverId, const QDateTime& lastContact) {
    const QHash<QUuid, QDateTime>& shown = m_staleSnapshotSince.get();
    if (const auto since = shown.constFind(serverId);
        since != shown.cend() && *since == lastContact)
        return;
    m_staleSnapshotSince.modify(
        [&](QHash<QUuid, QDateTime>& map) { map.insert(serverId, lastContact); });
}

void StaleSnapshots::noteFresh(const QUuid& serverId) {
    if (m_staleSnapshotSince.get().contains(serverId))
        m_staleSnapshotSince.modify([&](QHash<QUuid, QDateTime>& map) { map.remove(serverId); });
}

} // namespace pelicarte
