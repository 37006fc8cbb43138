#include "PelicarteKit/recovery/RecoveryClaim.h"

namespace pelicarte {

RecoveryClaim::RecoveryClaim(SessionRecovery& recovery, Kind kind, QString key)
    : m_recovery(&recovery), m_kind(kind), m_key(std::move(key)) {
    if (claimed().get().contains(m_key))
        return;
    claimed().modify([&](QSet<QString>& keys) { keys.insert(m_key); });
    m_held = true;
}

RecoveryClaim::~RecoveryClaim() {
    if (m_held && m_recovery)
        claimed().modify([&](QSet<QString>& keys) { keys.remove(m_key); });
}

Published<QSet<QString>>& RecoveryClaim::claimed() const {
    return m_kind == Kind::conversation ? m_recovery->m_recoveringConversationIds
                                        : m_recovery->m_recoveringTerminalIds;
}

} // namespace pelicarte
