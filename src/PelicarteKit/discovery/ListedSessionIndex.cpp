/*
 * Finds a session in a hash of pointers into a retained copy of the directory's listing, and
 * refills that hash inside find once the directory's listing no longer shares its data with the
 * copy.
 */
#include "PelicarteKit/discovery/ListedSessionIndex.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"

namespace pelicarte {

const TmuxSession* ListedSessionIndex::find(const SessionStateKey& key) const {
    const Listing& listing = m_directory.sessionsByServerId().get();
    if (!m_built || !m_source.isSharedWith(listing)) {
        // Assigned before the walk, so that the stored pointers lead into this copy.
        m_source = listing;
        m_byKey.clear();
        for (auto server = m_source.cbegin(); server != m_source.cend(); ++server)
            for (const TmuxSession& session : server.value()) {
                const SessionStateKey listed{server.key(), session.name, session.socketName};
                // The first of two listings of one session wins.
                if (!m_byKey.contains(listed))
                    m_byKey.insert(listed, &session);
            }
        m_built = true;
    }
    return m_byKey.value(key, nullptr);
}

} // namespace pelicarte
