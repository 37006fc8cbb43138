#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QString>

#include <optional>

namespace pelicarte {

// The host and user names that the telemetry reporter scrubs from an event's texts.
struct TelemetrySensitiveIdentity {
    QString hostname;
    QString username;
    bool operator==(const TelemetrySensitiveIdentity&) const = default;
};

// Where the connection factory posts its telemetry events. Posting returns at once and never
// fails towards the caller; the receiver hands the event on to its own thread.
class ConnectionTelemetrySink {
public:
    virtual ~ConnectionTelemetrySink() = default;
    virtual void post(const TelemetryEvent& event,
                      const std::optional<TelemetrySensitiveIdentity>& sensitiveIdentity) = 0;
};

} // namespace pelicarte
