#pragma once

#include "PelicarteCore/json/CaseNames.h"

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

inline constexpr CaseNames<LiveDebugQuery, 7> liveDebugQueryNames{
    {u"ping", u"get_status", u"get_device_fingerprint", u"get_servers_redacted", u"get_recent_log",
     u"get_session_states", u"get_diagnostics_bundle"}};

} // namespace pelicarte
