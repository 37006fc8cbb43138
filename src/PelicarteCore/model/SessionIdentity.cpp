#include "PelicarteCore/model/SessionIdentity.h"

#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

size_t qHash(const SessionIdentity& identity, size_t seed) {
    return ValueHash(seed)
        .add(identity.serverId)
        .add(identity.sessionName)
        .add(identity.socketName)
        .result();
}

} // namespace pelicarte
