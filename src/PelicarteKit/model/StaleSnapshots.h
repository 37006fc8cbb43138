#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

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
