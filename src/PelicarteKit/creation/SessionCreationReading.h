#pragma once

#include "PelicarteKit/events/Published.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What session creation publishes for those that show or follow it: the duplicate under way and
// what the last one told, and where new work goes.
class SessionCreationReading {
public:
    // Whether a duplicate runs, and what the last one told.
    virtual const Published<bool>& duplicateInFlight() const = 0;
    virtual const Published<std::optional<QString>>& duplicateStatusMessage() const = 0;
    // Where new work goes: the most recently used session's server, else the first server.
    virtual std::optional<QUuid> doSomethingForMeTargetServerId() const = 0;

protected:
    ~SessionCreationReading() = default;
};

} // namespace pelicarte
