/*
 * Maps each failure category to two fixed spellings, a snake_case one for telemetry and one that
 * matches the enumerator. Both functions are plain lookups without shared state; they agree for
 * unreachable and other and differ for the multi-word cases.
 */
#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"

namespace pelicarte {

// hostKeyMismatch, for example, gives "host_key_mismatch". The switch has no default label, so a
// compiler that checks enum coverage can point out a category added without a label.
QString telemetryLabel(ConnectionFailureCategory category) {
    switch (category) {
    case ConnectionFailureCategory::unreachable:
        return QStringLiteral("unreachable");
    case ConnectionFailureCategory::authenticationFailed:
        return QStringLiteral("authentication_failed");
    case ConnectionFailureCategory::hostKeyMismatch:
        return QStringLiteral("host_key_mismatch");
    case ConnectionFailureCategory::hostKeyUnknown:
        return QStringLiteral("host_key_unknown");
    case ConnectionFailureCategory::timeoutDuringHandshake:
        return QStringLiteral("timeout_during_handshake");
    case ConnectionFailureCategory::remoteCommandFailed:
        return QStringLiteral("remote_command_failed");
    case ConnectionFailureCategory::other:
        break;
    }
    return QStringLiteral("other");
}

QString caseName(ConnectionFailureCategory category) {
    switch (category) {
    case ConnectionFailureCategory::unreachable:
        return QStringLiteral("unreachable");
    case ConnectionFailureCategory::authenticationFailed:
        return QStringLiteral("authenticationFailed");
    case ConnectionFailureCategory::hostKeyMismatch:
        return QStringLiteral("hostKeyMismatch");
    case ConnectionFailureCategory::hostKeyUnknown:
        return QStringLiteral("hostKeyUnknown");
    case ConnectionFailureCategory::timeoutDuringHandshake:
        return QStringLiteral("timeoutDuringHandshake");
    case ConnectionFailureCategory::remoteCommandFailed:
        return QStringLiteral("remoteCommandFailed");
    case ConnectionFailureCategory::other:
        break;
    }
    // Reached for other and for a value outside the enumerators, so the caller gets a usable name
    // either way.
    return QStringLiteral("other");
}

} // namespace pelicarte
