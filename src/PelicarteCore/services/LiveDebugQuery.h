#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The integer every live-debug frame that the application sends carries in "v".
inline constexpr int liveDebugProtocolVersion = 1;

// The read-only questions support may ask; the wire name is the raw value.
enum class LiveDebugQuery {
    ping,
    getStatus,
    getDeviceFingerprint,
    getServersRedacted,
    getRecentLog,
    getSessionStates,
    getDiagnosticsBundle,
};

namespace LiveDebugQueries {

const QList<LiveDebugQuery>& allCases();
QString wireName(LiveDebugQuery query);
// Exact and case-sensitive; nothing for any other text.
std::optional<LiveDebugQuery> fromWireName(const QString& name);

} // namespace LiveDebugQueries
} // namespace pelicarte
