/*
 * Hashes the same three fields that equality compares, and builds the keys to try for a session
 * whose socket may be stored under another spelling.
 */
#include "PelicarteCore/model/LiveTitleKey.h"

#include "PelicarteCore/model/ValueHash.h"
#include "PelicarteCore/model/Workspace.h"

namespace pelicarte {

size_t qHash(const LiveTitleKey& key, size_t seed) {
    return ValueHash(seed).add(key.serverId).add(key.sessionName).add(key.socketName).result();
}

std::array<LiveTitleKey, 3>
LiveTitleKey::socketSpellings(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) {
    // Entries may coincide: without a socket the first two are equal.
    return {LiveTitleKey{serverId, sessionName, socketName},
            LiveTitleKey{serverId, sessionName, std::nullopt},
            LiveTitleKey{serverId, sessionName, Workspace::canonicalSocket(socketName)}};
}

} // namespace pelicarte
