#pragma once

#include "PelicarteKit/creation/MissingLauncherHint.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What session creation publishes for those that show or follow it: the duplicate under way, what
// the last one told and the window it asks for, the launcher a new session missed, and where new
// work and new sessions go.
class SessionCreationReading {
public:
    // Whether a duplicate runs, and what the last one told.
    virtual const Published<bool>& duplicateInFlight() const = 0;
    virtual const Published<std::optional<QString>>& duplicateStatusMessage() const = 0;
    // The window a finished duplicate asks for, until it is opened.
    virtual const Published<std::optional<SessionWindowKey>>& pendingDuplicateWindow() const = 0;
    // The launcher a new session found missing on its server.
    virtual const Published<std::optional<MissingLauncherHint>>& missingLauncherHint() const = 0;
    // Where new work goes: the most recently used session's server, else the first server.
    virtual std::optional<QUuid> doSomethingForMeTargetServerId() const = 0;
    // A new session's candidate servers: the most recently used session's, and the default one.
    virtual std::optional<QUuid> newSessionRecentServerId() const = 0;
    virtual std::optional<QUuid> newSessionDefaultServerId() const = 0;

protected:
    ~SessionCreationReading() = default;
};

} // namespace pelicarte
