/*
 * Keeps byte values by account name in memory, with one mutex taken by each method here.
 */
#include "PelicarteCore/persistence/InMemoryKeychainStore.h"

namespace pelicarte {

void InMemoryKeychainStore::save(const QByteArray& data, const QString& account) {
    const std::lock_guard guard(m_lock);
    m_items.insert(account, data);
}

std::optional<QByteArray> InMemoryKeychainStore::load(const QString& account) {
    const std::lock_guard guard(m_lock);
    const auto found = m_items.constFind(account);
    if (found == m_items.constEnd())
        return std::nullopt;
    // The copy is made before the guard unlocks, so the iterator is never used outside the lock.
    return *found;
}

void InMemoryKeychainStore::remove(const QString& account) {
    const std::lock_guard guard(m_lock);
    m_items.remove(account);
}

} // namespace pelicarte
