#include "PelicarteKit/recovery/RecoveryClaim.h"

namespace pelicarte {

RecoveryClaim::RecoveryClaim(SessionRecovery& recovery, Set set, QString key)
    : m_recovery(&recovery), m_set(set), m_key(std::move(key)) {
    Published<QSet<QString>>& claimed = recovery.*m_set;
    if (claimed.get().contains(m_key))
        return;
    claimed.modify([&](QSet<QString>& keys) { keys.insert(m_key); });
    m_held = true;
}

RecoveryClaim::~RecoveryClaim() {
    if (m_held && m_recovery)
        ((*m_recovery).*m_set).modify([&](QSet<QString>& keys) { keys.remove(m_key); });
}

} // namespace pelicarte
