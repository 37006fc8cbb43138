#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pelicarte {

// Steering: the model, its prompts, per-session settings and the suggestions staged to send.
struct Steering : ModelFeature {
    explicit Steering(QObject* owner);

    // Starts as AppModel::defaultSteeringModelName.
    Published<QString> steeringModelName;
    Published<QList<SteeringPrompt>> steeringPrompts{model, {}};
    Published<QHash<QString, PerSessionSteeringConfig>> steeringConfigs{model, {}};
    Published<bool> hasSteeringAPIKey{model, false};
    Published<bool> steeringEscalationEnabled{model, true};
    // Steering suggestions staged to be sent by their terminal pane, by steering key.
    Published<QHash<QString, SteeringSuggestion>> autoSubmitRequests{model, {}};
};

} // namespace pelicarte
