#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QHash>
#include <QString>

namespace pelicarte {

// Moving conversations to another agent account: the last error of each session's switch,
// keyed by the session's steering storage key. In memory only.
struct AccountResume : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QString, QString>> resumeOnAnotherAccountErrors{model, {}};
};

} // namespace pelicarte
