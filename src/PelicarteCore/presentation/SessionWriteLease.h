#pragma once

#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <QUuid>

namespace pelicarte {

// The right to store a server's session list; stale once a newer data lease was claimed.
struct SessionWriteLease {
    QUuid serverId;
    QUuid lifetimeToken;
    quint64 operation = 0;
    SessionWriteSource source = SessionWriteSource::unspecified;

    bool operator==(const SessionWriteLease&) const = default;
};

} // namespace pelicarte
