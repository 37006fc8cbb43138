#pragma once

#include <QString>

namespace pelicarte {

// The event-line types that the application model and the terminal pane write.
enum class FleetEventType {
    reconnectGaveUp,
    rosterStale,
    wakeRefreshFailed,
    autoResumeOutcome,
    crashMarker,
};

QString rawValue(FleetEventType type);

} // namespace pelicarte
