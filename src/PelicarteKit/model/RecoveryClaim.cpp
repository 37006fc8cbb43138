/*
 * Inserts the key into the chosen published set on construction and removes it on destruction.
 */
#include "PelicarteKit/model/RecoveryClaim.h"

namespace pelicarte {

RecoveryClaim::RecoveryClaim(DetachedSessions& sessions, Set set, QString key)
    : m_owner(sessions.model), m_sessions(sessions), m_set(set), m_key(std::move(key)) {
    Published<QSet<QString>>& claimed = m_sessions.*m_set;
    if (claimed.get().contains(m_key))
        return;
    claimed.modify([&](QSet<QString>& keys) { keys.insert(m_key); });
    m_held = true;
}

RecoveryClaim::~RecoveryClaim() {
    // A refused claim must leave the first holder's key in place, and m_sessions may be used only
    // while its model exists.
    if (m_held && m_owner)
        (m_sessions.*m_set).modify([&](QSet<QString>& keys) { keys.remove(m_key); });
}

} // namespace pelicarte
