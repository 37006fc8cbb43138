/*
 * Derives the saved identity text and the map hash of a session key from the same server, socket
 * and session fields.
 */
#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

QString SessionStateKey::identity() const {
    return sessionRowId(serverId, socketName, sessionName);
}

size_t qHash(const SessionStateKey& key, size_t seed) {
    return ValueHash(seed).add(key.serverId).add(key.sessionName).add(key.socketName).result();
}

} // namespace pelicarte
