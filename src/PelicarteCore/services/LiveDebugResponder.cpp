/*
 * Turns a decoded request and a snapshot of the application's state into a response. The query
 * name is parsed first; an unknown one ends in an error response, a known one selects the part of
 * the snapshot to copy into a typed result. Free text from the snapshot goes through scrub on the
 * way, while counts, flags, ids and dates are passed on as they are.
 */
#include "PelicarteCore/services/LiveDebugResponder.h"

#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"
#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/services/LiveDebugQuery.h"

#include <algorithm>

namespace pelicarte::LiveDebugResponder {

namespace {

using DiagnosticsScrub::scrub;

std::optional<QString> scrubbed(const std::optional<QString>& text) {
    return text ? std::optional(scrub(*text)) : std::nullopt;
}

// The initializers follow the member order of LiveDebugServer. Several neighbours are QStrings, so
// swapping two of them would still compile and put a value under the wrong key.
LiveDebugServer serverRow(const DiagnosticsServerSummary& summary) {
    return {json::uuidText(summary.id),
            scrub(summary.displayName),
            scrub(summary.hostname),
            summary.port,
            scrub(summary.username),
            scrub(summary.authMethodLabel),
            summary.isDefault,
            summary.lastConnectedAt ? std::optional(json::isoDateText(*summary.lastConnectedAt))
                                    : std::nullopt};
}

LiveDebugSessionRow sessionRow(const AppStateSnapshot::SessionStateRow& row) {
    return {scrub(row.serverDisplayName), scrub(row.sessionName), scrubbed(row.status),
            scrubbed(row.workingDirectory), row.runningSubagentCount};
}

// Gives a budget from 1 to the ceiling, which also applies when none was asked for: a maxBytes of
// 0 or -5 becomes 1, and a huge one becomes the ceiling. Clamping happens in 64 bits before the
// cast, since 4294967297 cast to int first would typically turn into 1.
int logBudget(const std::optional<LiveDebugArgs>& args) {
    constexpr int ceiling = DiagnosticsBundle::defaultMaxLength;
    if (!args || !args->maxBytes)
        return ceiling;
    return int(std::clamp<qint64>(*args->maxBytes, 1, ceiling));
}

LiveDebugResult buildResult(LiveDebugQuery query, const std::optional<LiveDebugArgs>& args,
                            const AppStateSnapshot& snapshot) {
    switch (query) {
    case LiveDebugQuery::ping:
        // A negative uptime is reported as 0.
        return LiveDebugResult::Pong{std::max<qint64>(snapshot.uptimeSeconds, 0)};
    case LiveDebugQuery::getStatus:
        // Servers and sessions are only counted here, and the device key is reduced to whether a
        // fingerprint exists; their details need the other queries.
        return LiveDebugStatus{
            scrub(snapshot.appVersion),      scrub(snapshot.platform),
            scrub(snapshot.osVersion),       scrub(snapshot.deviceName),
            scrub(snapshot.connectionState), snapshot.servers.size(),
            snapshot.sessions.size(),        snapshot.deviceKeyFingerprint.has_value()};
    case LiveDebugQuery::getDeviceFingerprint:
        return LiveDebugResult::DeviceFingerprint{scrubbed(snapshot.deviceKeyFingerprint)};
    case LiveDebugQuery::getServersRedacted: {
        QList<LiveDebugServer> rows;
        std::transform(snapshot.servers.begin(), snapshot.servers.end(), std::back_inserter(rows),
                       serverRow);
        return LiveDebugResult::Servers{rows};
    }
    case LiveDebugQuery::getRecentLog:
        // The budget counts the redaction markers, never the secrets they replaced.
        return LiveDebugResult::Text{
            DiagnosticsBundle::trimmedTail(scrub(snapshot.logText), logBudget(args))};
    case LiveDebugQuery::getSessionStates: {
        QList<LiveDebugSessionRow> rows;
        std::transform(snapshot.sessions.begin(), snapshot.sessions.end(), std::back_inserter(rows),
                       sessionRow);
        return LiveDebugResult::Sessions{rows};
    }
    case LiveDebugQuery::getDiagnosticsBundle:
        return LiveDebugResult::Text{scrub(snapshot.diagnosticsBundleText)};
    }
    // Reached only for a value outside the enumerators above. The switch has no default, so
    // compilers can warn when a new query lacks a case.
    return LiveDebugResult::Text{};
}

} // namespace

LiveDebugResponse respond(const LiveDebugRequest& request, const AppStateSnapshot& snapshot) {
    // Failing to parse is an ordinary outcome: the caller still gets a response with the same
    // session and id, to match it to the request.
    const auto query = liveDebugQueryNames.parse(request.query);
    if (!query)
        return {liveDebugProtocolVersion,
                request.session,
                request.id,
                false,
                request.query,
                std::nullopt,
                QStringLiteral("unsupported query")};
    return {liveDebugProtocolVersion,
            request.session,
            request.id,
            true,
            liveDebugQueryNames.name(*query),
            buildResult(*query, request.args, snapshot),
            std::nullopt};
}

} // namespace pelicarte::LiveDebugResponder
