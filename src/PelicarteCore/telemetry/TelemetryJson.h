#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QByteArray>
#include <QList>

namespace pelicarte::TelemetryJson {

// The one byte form of telemetry: compact, keys sorted, whole-second UTC times. Every size the
// reporter measures is measured in it.
QByteArray encoded(const TelemetryEvent& event);
QByteArray encoded(const QList<TelemetryEvent>& events);
qsizetype encodedSize(const TelemetryEvent& event);
qsizetype encodedSize(const QList<TelemetryEvent>& events);

// Throws json::DecodeError.
QList<TelemetryEvent> decodedEvents(const QByteArray& bytes);

} // namespace pelicarte::TelemetryJson
