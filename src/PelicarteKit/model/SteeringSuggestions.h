#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace pelicarte {

// Per steering key: the latest suggestion shown, and the requests running for one.
struct SteeringSuggestions : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<QHash<QString, SteeringSuggestion>> steeringSuggestions{model, {}};
    Published<QSet<QString>> steeringInFlight{model, {}};
    // Made at the first steering sample, over the model's steering client.
    std::unique_ptr<SteeringEngine> engine;
};

} // namespace pelicarte
