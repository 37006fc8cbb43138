#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QList>

#include <optional>

namespace pelicarte::TelemetryQueue {

constexpr qsizetype maxQueuedEvents = 500;
constexpr qsizetype maxQueuedBytes = 524288;
constexpr qsizetype maxChunkEvents = 100;
constexpr qsizetype maxChunkBytes = 28672;
constexpr qsizetype flushAtCount = 20;
constexpr double flushAtAgeSeconds = 60;
constexpr double backoffSeconds = 60;
constexpr double maxBackoffSeconds = 3600;

// Drops the oldest events: first down to maxCount, then a tenth at a time (at least one) while
// the encoded list exceeds maxBytes.
QList<TelemetryEvent> capped(QList<TelemetryEvent> events, qsizetype maxCount, qsizetype maxBytes);

// Queue order kept; an event too large for maxBytes travels alone.
QList<QList<TelemetryEvent>> uploadChunks(const QList<TelemetryEvent>& events, qsizetype maxCount,
                                          qsizetype maxBytes);

// Removes the longest tail of `delivered` that is still the head of `pending`, so events added
// or capped away during the upload are handled right.
QList<TelemetryEvent> removingDeliveredPrefix(const QList<TelemetryEvent>& delivered,
                                              const QList<TelemetryEvent>& pending);

bool shouldFlush(qsizetype pending, double elapsedSeconds);
// The hold after a run of failed uploads: a minute after the first, doubling with each further
// failure up to an hour, so a device without a network does not try every loop round for ever.
double backoffAfter(int consecutiveFailures);
bool retryAllowed(std::optional<double> secondsSinceLastFailure, int consecutiveFailures);

} // namespace pelicarte::TelemetryQueue
