#pragma once

#include <QString>

namespace pelicarte {

// What kind of failure a translated connection error is; views and telemetry branch on it.
enum class ConnectionFailureCategory {
    unreachable,
    authenticationFailed,
    hostKeyMismatch,
    hostKeyUnknown,
    timeoutDuringHandshake,
    remoteCommandFailed,
    other,
};

QString telemetryLabel(ConnectionFailureCategory category);
// The case's own name, such as "authenticationFailed".
QString caseName(ConnectionFailureCategory category);

} // namespace pelicarte
