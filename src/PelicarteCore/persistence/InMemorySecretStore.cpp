/*
 * Keeps secrets by account name in a hash, with one mutex taken by each method.
 */
#include "PelicarteCore/persistence/InMemorySecretStore.h"

namespace pelicarte {

void InMemorySecretStore::save(const QByteArray& data, const QString& account) {
    const std::lock_guard guard(m_lock);
    // A second save for the same account replaces the first.
    m_items.insert(account, data);
}

std::optional<QByteArray> InMemorySecretStore::load(const QString& account) {
    const std::lock_guard guard(m_lock);
    const auto found = m_items.constFind(account);
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

// Removing an unknown account does nothing.
void InMemorySecretStore::remove(const QString& account) {
    const std::lock_guard guard(m_lock);
    m_items.remove(account);
}

} // namespace pelicarte
