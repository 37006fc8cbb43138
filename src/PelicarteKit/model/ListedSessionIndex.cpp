/*
 * Keeps pointers into the lists it is given, so an index is usable only while that hash lives
 * unchanged.
 */
#include "PelicarteKit/model/ListedSessionIndex.h"

namespace pelicarte {

ListedSessionIndex::ListedSessionIndex(const QHash<QUuid, QList<TmuxSession>>& sessionsByServerId) {
    for (auto it = sessionsByServerId.cbegin(); it != sessionsByServerId.cend(); ++it)
        for (const TmuxSession& session : it.value()) {
            const SessionStateKey key{it.key(), session.name, session.socketName};
            // QHash's insert would replace the earlier entry with a later duplicate.
            if (!m_sessions.contains(key))
                m_sessions.insert(key, &session);
        }
}

} // namespace pelicarte
