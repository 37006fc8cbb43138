#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QSet>
#include <QSettings>

#include <optional>

namespace pelicarte::TelemetryLogBridge {

struct Parsed {
    QList<TelemetryEvent> events;
    std::optional<QDateTime> newestTimestamp;
};

// Event lines of a log text that are newer than the watermark, in line order. Every marker line
// with a valid time moves the newest time, also when it yields no event.
Parsed bridgeEvents(const QString& logText, const std::optional<QDateTime>& newerThan);

// The event types the intake accepts.
const QSet<QString>& acceptedEventTypes();

// A time stored as seconds since 2001-01-01T00:00:00Z; a value that is not a number reads as 0.
std::optional<QDateTime> storedWatermark(const QSettings& defaults, const QString& key);
void storeWatermark(QSettings& defaults, const QString& key, const QDateTime& time);

// The time at the start of a log line: ISO 8601 with fractional seconds, else without.
std::optional<QDateTime> parseLogTime(const QString& text);

} // namespace pelicarte::TelemetryLogBridge
