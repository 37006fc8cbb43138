#pragma once

#include "PelicarteCore/presentation/ServerPresentationProjection.h"

namespace pelicarte {

// The right to publish the phase an attempt ended in; stale once a newer attempt claimed the row.
struct PresentationLease {
    QUuid serverId;
    QUuid lifetimeToken;
    quint64 operation = 0;
    SessionWriteSource source = SessionWriteSource::unspecified;
    // Shown again when this attempt is cancelled: the phase from before the overlapping attempts.
    ServerPresentationProjection::Phase restorePhase = ServerPresentationProjection::Phase::idle();

    bool operator==(const PresentationLease&) const = default;
};

} // namespace pelicarte
