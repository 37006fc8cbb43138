#pragma once

#include "PelicarteCore/model/SteeringPrompt.h"

#include <QList>
#include <QString>

namespace pelicarte {

// What a restore asks of steering: to show the library it already wrote and to take its
// settings.
class SteeringAsking {
public:
    // Shows a library that is already in the store, as a restore wrote it.
    virtual void replaceSteeringPrompts(const QList<SteeringPrompt>& prompts) = 0;
    virtual void setSteeringModelName(const QString& name) = 0;
    virtual void setSteeringEscalationEnabled(bool enabled) = 0;

protected:
    ~SteeringAsking() = default;
};

} // namespace pelicarte
