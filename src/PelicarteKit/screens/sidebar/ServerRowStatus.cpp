/*
 * Derives a row's status from the server's connection phase and from whether its id is listed
 * among the stale snapshots.
 */
#include "PelicarteKit/screens/sidebar/ServerRowStatus.h"

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"

namespace pelicarte {

ServerRowStatus rowStatus(ServerConnectionsAsking& connections,
                          const StaleSnapshotsReading& staleSnapshots, const QUuid& serverId) {
    const ServerPresentationProjection projection = connections.presentationProjection(serverId);
    // Only a fallback, returned when the phase decides nothing. A listed server that is
    // reconnecting gives connecting, and gives stale again if it is still listed once connected.
    const ServerRowStatus provisional = staleSnapshots.staleSnapshotSince().get().contains(serverId)
                                            ? ServerRowStatus::stale
                                            : ServerRowStatus::none;
    switch (projection.phase.kind()) {
    case ServerPresentationProjection::Phase::Kind::connecting:
        return ServerRowStatus::connecting;
    case ServerPresentationProjection::Phase::Kind::failed:
        return ServerRowStatus::failed;
    case ServerPresentationProjection::Phase::Kind::idle:
    case ServerPresentationProjection::Phase::Kind::connected:
        break;
    }
    return provisional;
}

} // namespace pelicarte
