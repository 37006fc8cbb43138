/*
 * Builds the failed phase and the idle projection, and groups the two phases that are neither idle
 * nor connected.
 */
#include "PelicarteCore/presentation/ServerPresentationProjection.h"

namespace pelicarte {

ServerPresentationProjection::Phase
ServerPresentationProjection::Phase::failed(ConnectionDiagnostic diagnostic) {
    return Phase(Kind::failed, std::move(diagnostic));
}

// The lifetime token takes part in equality, so idle projections of one server under different
// tokens are not equal.
ServerPresentationProjection ServerPresentationProjection::idle(const QUuid& serverId,
                                                                const QUuid& lifetimeToken) {
    return {serverId, lifetimeToken, Phase::idle(), std::nullopt};
}

bool ServerPresentationProjection::isConnectingOrFailed() const {
    return phase.kind() == Phase::Kind::connecting || phase.kind() == Phase::Kind::failed;
}

} // namespace pelicarte
