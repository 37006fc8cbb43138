#pragma once

#include "PelicarteKit/discovery/ListedSessionIndexReading.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace pelicarte {

class SessionDiscoveryReading;

// The directory's listed sessions by server, name and exact socket, built again only when the
// listing is a new value: the computed groups look every sampled session up, thousands per
// refresh. It keeps a shallow copy of the listing it indexes, so its pointers stay valid; a lookup
// reads only, though it may build the index again. GUI thread only.
class ListedSessionIndex final : public ListedSessionIndexReading {
public:
    using Listing = QHash<QUuid, QList<TmuxSession>>;

    explicit ListedSessionIndex(const SessionDiscoveryReading& directory) : m_directory(directory) {}

    const TmuxSession* find(const SessionStateKey& key) const override;

private:
    const SessionDiscoveryReading& m_directory;
    mutable Listing m_source;
    mutable QHash<SessionStateKey, const TmuxSession*> m_byKey;
    mutable bool m_built = false;
};

} // namespace pelicarte
