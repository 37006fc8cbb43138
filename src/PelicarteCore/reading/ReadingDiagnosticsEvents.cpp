/*
 * Turns events of the reading overlay into telemetry lines: facts are gathered as text fields in a
 * TelemetryContext, which TelemetryEvents::line combines with an event type and the shared
 * category. No state is kept between calls, so they may come in any order. Typed input passes
 * through escapeSequence before its bytes are written.
 */
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"

#include "PelicarteCore/diagnostics/TelemetryEvents.h"

namespace pelicarte::ReadingDiagnosticsEvents {

namespace {

// ESC alone, or a CSI sequence through its final byte; a bracketed paste thus shows as its
// opening ESC [200~ and none of the pasted text.
QByteArray escapeSequence(const QByteArray& chunk) {
    // The caller has checked that the first byte is ESC, so at least that one is kept: ESC x gives
    // just 1b.
    qsizetype end = 1;
    if (chunk.size() > 1 && chunk[1] == '[') {
        end = 2;
        // ESC [ A stops here at 2, then takes its final byte and is logged as 1b5b41. A sequence
        // cut short keeps the bytes that arrived.
        while (end < chunk.size() && chunk[end] >= 0x20 && chunk[end] <= 0x3F)
            ++end;
        if (end < chunk.size() && chunk[end] >= 0x40 && chunk[end] <= 0x7E)
            ++end;
    }
    return chunk.first(qMin(end, maxHexBytes));
}

} // namespace

QString dismissalEvent(const std::optional<QByteArray>& chunk, bool graceSuppressed,
                       const QString& verdict) {
    TelemetryContext context{
        {QStringLiteral("grace"),
         graceSuppressed ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("verdict"), verdict},
    };
    // Must come first, since front() needs at least one byte. Absent and empty chunks are logged
    // alike, without a length.
    if (!chunk || chunk->isEmpty()) {
        context.insert(QStringLiteral("chunk"), QStringLiteral("unknown"));
    } else {
        if (chunk->front() == '\x1b')
            context.insert(QStringLiteral("hex"),
                           QString::fromLatin1(escapeSequence(*chunk).toHex()));
        else
            context.insert(QStringLiteral("printable"), QStringLiteral("true"));
        // Counts the whole chunk, even where hex holds only its start.
        context.insert(QStringLiteral("len"), QString::number(chunk->size()));
    }
    return TelemetryEvents::line(TelemetryEvent::EventType::readingDismissal, category, context);
}

QString fallbackTransitionEvent(const KindTransition& transition, const TelemetryContext& detail) {
    TelemetryContext context = detail;
    context.insert(QStringLiteral("transition"),
                   transition.from + QStringLiteral("->") + transition.to);
    return TelemetryEvents::line(TelemetryEvent::EventType::readingFallback, category, context);
}

QString sessionSummaryEvent(const SessionSummary& summary) {
    const TelemetryContext context{
        {QStringLiteral("ticks"), QString::number(summary.ticks)},
        {QStringLiteral("fallbacks"), QString::number(summary.fallbackTransitions)},
        {QStringLiteral("staleTicks"), QString::number(summary.staleTicks)},
        {QStringLiteral("lastKind"), summary.lastKind},
    };
    return TelemetryEvents::line(TelemetryEvent::EventType::readingSessionSummary, category,
                                 context);
}

} // namespace pelicarte::ReadingDiagnosticsEvents
