#pragma once

#include "PelicarteKit/events/ModelFeature.h"
#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

namespace pelicarte {

// The servers whose sweeps stopped answering, each with the time its last listing dates from.
struct StaleSnapshots : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QUuid, QDateTime>> staleSnapshotSince{model, {}};
};

} // namespace pelicarte
