/*
 * Keeps one fingerprint per endpoint behind a mutex. All three methods build the key with
 * endpointKey, so host "example" and port 22 share the entry "example:22".
 */
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"

namespace pelicarte {

std::optional<QString> InMemoryKnownHostsStore::fingerprint(const QString& host, int port) {
    const std::lock_guard guard(m_lock);
    const auto found = m_fingerprints.constFind(endpointKey(host, port));
    if (found == m_fingerprints.constEnd())
        return std::nullopt;
    return *found;
}

void InMemoryKnownHostsStore::trust(const QString& host, int port, const QString& fingerprint) {
    const std::lock_guard guard(m_lock);
    // Trusting an endpoint again replaces its earlier fingerprint without comparing them.
    m_fingerprints.insert(endpointKey(host, port), fingerprint);
}

void InMemoryKnownHostsStore::revoke(const QString& host, int port) {
    const std::lock_guard guard(m_lock);
    m_fingerprints.remove(endpointKey(host, port));
}

} // namespace pelicarte
