#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SteeringPrompt.h"

#include <QList>
#include <QString>

namespace pelicarte {

// The steering settings other features read and back up: the prompt library, the model and
// whether escalation is on.
class SteeringReading {
public:
    virtual const Published<QList<SteeringPrompt>>& steeringPrompts() const = 0;
    virtual const Published<QString>& steeringModelName() const = 0;
    virtual const Published<bool>& steeringEscalationEnabled() const = 0;

protected:
    ~SteeringReading() = default;
};

} // namespace pelicarte
