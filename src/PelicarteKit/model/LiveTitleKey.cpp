/*
 * Hashes the three fields that equality compares, so equal keys hash alike.
 */
#include "PelicarteKit/model/LiveTitleKey.h"

#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

size_t qHash(const LiveTitleKey& key, size_t seed) {
    return ValueHash(seed).add(key.serverId).add(key.sessionName).add(key.socketName).result();
}

} // namespace pelicarte
