/*
 * Maps each fleet event type to the snake_case word that stands for it in a written event line.
 */
#include "PelicarteCore/diagnostics/FleetEventType.h"

namespace pelicarte {

QString rawValue(FleetEventType type) {
    switch (type) {
    case FleetEventType::reconnectGaveUp:
        return QStringLiteral("reconnect_gave_up");
    case FleetEventType::rosterStale:
        return QStringLiteral("roster_stale");
    case FleetEventType::wakeRefreshFailed:
        return QStringLiteral("wake_refresh_failed");
    case FleetEventType::autoResumeOutcome:
        return QStringLiteral("auto_resume_outcome");
    case FleetEventType::crashMarker:
        // Leaves the switch so that the return below it serves this case.
        break;
    }
    return QStringLiteral("crash_marker");
}

} // namespace pelicarte
