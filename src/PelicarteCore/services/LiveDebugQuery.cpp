/*
 * Maps live-debug queries to their wire names and back. The forward mapping is a switch; the
 * reverse one tries the listed queries in turn, so both directions share one set of strings.
 */
#include "PelicarteCore/services/LiveDebugQuery.h"

namespace pelicarte::LiveDebugQueries {

// Built on the first call and kept for the life of the process, so the reference stays valid. A
// query left out here is not found by fromWireName, even if wireName knows it.
const QList<LiveDebugQuery>& allCases() {
    static const QList<LiveDebugQuery> cases{
        LiveDebugQuery::ping,
        LiveDebugQuery::getStatus,
        LiveDebugQuery::getDeviceFingerprint,
        LiveDebugQuery::getServersRedacted,
        LiveDebugQuery::getRecentLog,
        LiveDebugQuery::getSessionStates,
        LiveDebugQuery::getDiagnosticsBundle,
    };
    return cases;
}

QString wireName(LiveDebugQuery query) {
    switch (query) {
    case LiveDebugQuery::ping:
        return QStringLiteral("ping");
    case LiveDebugQuery::getStatus:
        return QStringLiteral("get_status");
    case LiveDebugQuery::getDeviceFingerprint:
        return QStringLiteral("get_device_fingerprint");
    case LiveDebugQuery::getServersRedacted:
        return QStringLiteral("get_servers_redacted");
    case LiveDebugQuery::getRecentLog:
        return QStringLiteral("get_recent_log");
    case LiveDebugQuery::getSessionStates:
        return QStringLiteral("get_session_states");
    case LiveDebugQuery::getDiagnosticsBundle:
        return QStringLiteral("get_diagnostics_bundle");
    }
    return {};
}

// The comparison is exact and case-sensitive: "get_status" gives getStatus, "Get_Status" gives
// nullopt.
std::optional<LiveDebugQuery> fromWireName(const QString& name) {
    for (const LiveDebugQuery query : allCases())
        if (wireName(query) == name)
            return query;
    return std::nullopt;
}

} // namespace pelicarte::LiveDebugQueries
