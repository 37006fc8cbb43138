/*
 * Holds the queue's arithmetic as functions without state: trimming, splitting for upload,
 * removing what was delivered, and deciding when to send or hold back. The caller passes in the
 * list, the elapsed times and the failure count, and stores the result itself.
 */
#include "PelicarteCore/telemetry/TelemetryQueue.h"

#include "PelicarteCore/telemetry/TelemetryJson.h"

#include <algorithm>

namespace pelicarte::TelemetryQueue {

QList<TelemetryEvent> capped(QList<TelemetryEvent> events, qsizetype maxCount, qsizetype maxBytes) {
    if (events.size() > maxCount)
        events.remove(0, events.size() - maxCount);
    // The size is measured anew after each cut: 500 events lose 50, 9 lose one. A single event
    // over the limit leaves an empty list.
    while (!events.isEmpty() && TelemetryJson::encodedSize(events) > maxBytes)
        events.remove(0, std::max<qsizetype>(events.size() / 10, 1));
    return events;
}

QList<QList<TelemetryEvent>> uploadChunks(const QList<TelemetryEvent>& events, qsizetype maxCount,
                                          qsizetype maxBytes) {
    QList<QList<TelemetryEvent>> chunks;
    QList<TelemetryEvent> current;
    qsizetype runningSize = 2;
    for (const TelemetryEvent& event : events) {
        const qsizetype cost = TelemetryJson::encodedSize(event) + 1;
        // With maxBytes 100 and costs 60 and 50, the size runs to 62, then 112 would exceed the
        // limit, so the second event opens a new chunk.
        if (!current.isEmpty() && (current.size() >= maxCount || runningSize + cost > maxBytes)) {
            chunks.append(current);
            current.clear();
            runningSize = 2;
        }
        current.append(event);
        runningSize += cost;
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

QList<TelemetryEvent> removingDeliveredPrefix(const QList<TelemetryEvent>& delivered,
                                              const QList<TelemetryEvent>& pending) {
    // Delivered A B C against pending B C D fails at k = 3, matches B C at k = 2 and leaves D.
    for (qsizetype k = std::min(delivered.size(), pending.size()); k >= 1; --k)
        if (delivered.last(k) == pending.first(k))
            return pending.sliced(k);
    return pending;
}

bool shouldFlush(qsizetype pending, double elapsedSeconds) {
    return pending >= 1 && (elapsedSeconds >= flushAtAgeSeconds || pending >= flushAtCount);
}

double backoffAfter(int consecutiveFailures) {
    double backoff = backoffSeconds;
    // One failure gives 60, two give 120; seven reach 3840, cut to 3600.
    for (int failure = 1; failure < consecutiveFailures && backoff < maxBackoffSeconds; ++failure)
        backoff *= 2;
    return std::min(backoff, maxBackoffSeconds);
}

bool retryAllowed(std::optional<double> secondsSinceLastFailure, int consecutiveFailures) {
    return !secondsSinceLastFailure ||
           *secondsSinceLastFailure >= backoffAfter(consecutiveFailures);
}

} // namespace pelicarte::TelemetryQueue
