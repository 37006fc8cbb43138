/*
 * Keeps the server list in memory behind a mutex and passes each saved list through ServerStore's
 * default rule.
 */
#include "PelicarteCore/persistence/InMemoryServerStore.h"

#include "PelicarteCore/persistence/ServerStore.h"

namespace pelicarte {

// The initial list is kept as given; the rule runs only on save.
InMemoryServerStore::InMemoryServerStore(QList<Server> initial) : m_servers(std::move(initial)) {}

QList<Server> InMemoryServerStore::loadAll() {
    const std::lock_guard guard(m_lock);
    return m_servers;
}

void InMemoryServerStore::saveAll(const QList<Server>& servers) {
    const std::lock_guard guard(m_lock);
    m_servers = ServerStore::applySingleDefaultRule(servers);
}

ServerLoadResult InMemoryServerStore::loadWithRecovery() {
    // No lock is taken here because loadAll takes the non-recursive mutex itself.
    return {loadAll(), false, 0};
}

} // namespace pelicarte
