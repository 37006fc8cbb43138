#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"

#include <QSet>

namespace pelicarte {

// What the status sweep's extras last published.
class SamplingExtrasReading {
public:
    // The "Other terminals" sessions last published.
    virtual const Published<QSet<SessionStateKey>>& lastConfirmedOtherTerminalKeys() const = 0;

protected:
    ~SamplingExtrasReading() = default;
};

} // namespace pelicarte
