#pragma once

#include "PelicarteCore/diagnostics/FleetEventType.h"
#include "PelicarteCore/diagnostics/TelemetryEvent.h"

namespace pelicarte {

class DiagnosticLog;

// Writes telemetry event lines: warning records of the diagnostic log that the log bridge reads
// back from the day file.
namespace TelemetryEvents {

// "PLT-EVENT|type|category|{json}"; the category must not contain "|".
QString line(FleetEventType type, const QString& category, const TelemetryContext& context);
QString line(TelemetryEvent::EventType type, const QString& category,
             const TelemetryContext& context);
// Compact JSON with keys sorted by code point and only the escapes a JSON string needs.
QString compactJSON(const TelemetryContext& context);
// Records the line as a warning in that category ("emit" itself is a Qt keyword).
void emitLine(FleetEventType type, const QString& category, const TelemetryContext& context,
              DiagnosticLog& log);

} // namespace TelemetryEvents

} // namespace pelicarte
