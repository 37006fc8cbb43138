#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelicarte {

// One sample handed to the steering engine: the screen, and the settings it is judged under
// (the configuration carries the effective mode).
struct SteeringRun {
    QString steeringKey;
    SessionStateKey session;
    std::optional<AwaitingState> state;
    QString scrollbackTail;
    QDateTime observedAt;
    PerSessionSteeringConfig config;
    SteeringPrompt prompt;
    QString apiKey;
    QString model;
    bool allowEscalation = false;
    QString escalationUseCase;
};

} // namespace pelicarte
