#include "PelicarteCore/dispatch/SteeringSample.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"

namespace pelicarte {

QString SteeringSample::identityKey() const {
    return PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
}

} // namespace pelicarte
