#pragma once

#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

namespace pelicarte {

// The servers whose sweeps stopped answering, as other features see them.
class StaleSnapshotsReading {
public:
    // Each such server with the time its last listing dates from.
    virtual const Published<QHash<QUuid, QDateTime>>& staleSnapshotSince() const = 0;

protected:
    ~StaleSnapshotsReading() = default;
};

} // namespace pelicarte
