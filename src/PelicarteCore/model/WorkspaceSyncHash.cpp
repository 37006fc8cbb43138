/*
 * Hashes a single session by building a hasher for its server and dropping it; for many sessions
 * of one server, a kept WorkspaceSyncHasher saves rebuilding the prefix.
 */
#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include "PelicarteCore/model/WorkspaceSyncHasher.h"

namespace pelicarte::WorkspaceSyncHash {

QString session(const QString& host, qint64 port, const QString& username,
                const QString& tmuxSessionName, const std::optional<QString>& socket) {
    return WorkspaceSyncHasher(host, port, username).session(tmuxSessionName, socket);
}

} // namespace pelicarte::WorkspaceSyncHash
