/*
 * Converts telemetry events to and from compact JSON bytes, and measures sizes by encoding in full
 * and counting, so a size always matches the bytes encoded produces.
 */
#include "PelicarteCore/telemetry/TelemetryJson.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte::TelemetryJson {

QByteArray encoded(const TelemetryEvent& event) {
    return json::compactBytes(event.toJson());
}

QByteArray encoded(const QList<TelemetryEvent>& events) {
    return json::compactBytes(json::arrayOf(events, &TelemetryEvent::toJson));
}

qsizetype encodedSize(const TelemetryEvent& event) {
    return encoded(event).size();
}

// Includes the array's own punctuation: two events take the sum of their sizes plus three bytes,
// for the brackets and the comma.
qsizetype encodedSize(const QList<TelemetryEvent>& events) {
    return encoded(events).size();
}

QList<TelemetryEvent> decodedEvents(const QByteArray& bytes) {
    return json::list<TelemetryEvent>(json::array(json::parse(bytes), u"telemetry events"),
                                      &TelemetryEvent::fromJson);
}

} // namespace pelicarte::TelemetryJson
