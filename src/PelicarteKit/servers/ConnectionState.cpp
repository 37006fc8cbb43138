#include "PelicarteKit/servers/ConnectionState.h"

namespace pelicarte {

using Phase = ServerPresentationProjection::Phase;

ConnectionState ConnectionState::failed(const QUuid& serverId, ConnectionDiagnostic diagnostic) {
    ConnectionState state(Kind::failed, serverId);
    state.m_diagnostic = std::move(diagnostic);
    return state;
}

ConnectionState ConnectionState::shownBy(const ServerPresentationProjection& projection) {
    switch (projection.phase.kind()) {
    case Phase::Kind::idle:
        return idle();
    case Phase::Kind::connecting:
        return connecting(projection.serverId);
    case Phase::Kind::connected:
        return connected(projection.serverId);
    case Phase::Kind::failed:
        break;
    }
    return failed(projection.serverId,
                  projection.phase.diagnostic().value_or(ConnectionDiagnostic{}));
}

Phase ConnectionState::phase() const {
    switch (m_kind) {
    case Kind::connecting:
        return Phase::connecting();
    case Kind::connected:
        return Phase::connected();
    case Kind::failed:
        return Phase::failed(m_diagnostic.value_or(ConnectionDiagnostic{}));
    case Kind::idle:
        break;
    }
    return Phase::idle();
}

} // namespace pelicarte
