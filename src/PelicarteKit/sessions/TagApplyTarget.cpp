#include "PelicarteKit/sessions/TagApplyTarget.h"

#include "PelicarteKit/model/SessionStateKey.h"

#include <QHashFunctions>

namespace pelicarte {

QString TagApplyTarget::id() const {
    return SessionStateKey{serverId, sessionName, socketName}.identity();
}

size_t qHash(const TagApplyTarget& target, size_t seed) {
    seed = qHashMulti(seed, target.serverId, target.sessionName, target.socketName.has_value());
    return target.socketName ? qHashMulti(seed, *target.socketName) : seed;
}

} // namespace pelicarte
