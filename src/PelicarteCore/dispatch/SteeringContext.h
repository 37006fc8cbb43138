#pragma once

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"

#include <QString>

namespace pelicarte {

// What one steering call needs besides the sample.
struct SteeringContext {
    // Its mode and extra instructions are read.
    PerSessionSteeringConfig config;
    SteeringPrompt prompt;
    QString apiKey;
    QString model;
    bool allowEscalation = false;
    QString escalationUseCase;

    bool operator==(const SteeringContext&) const = default;
};

} // namespace pelicarte
