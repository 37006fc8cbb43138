#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Telemetry lines of the reading overlay, in the diagnostic log's event-line shape.
namespace pelicarte::ReadingDiagnosticsEvents {

inline const QString category = QStringLiteral("reading");
inline constexpr qint64 maxHexBytes = 32;

// Typing dismissed the overlay or was held back by the grace window. Only the length of what was
// typed is written, and for a control sequence the sequence itself, never what follows it.
QString dismissalEvent(const std::optional<QByteArray>& chunk, bool graceSuppressed,
                       const QString& verdict);
// The kind of content changed between refreshes (kinds as `ReadingViewContent::kindName`).
struct KindTransition {
    QString from;
    QString to;
};
QString fallbackTransitionEvent(const KindTransition& transition, const TelemetryContext& detail);

struct SessionSummary {
    qint64 ticks = 0;
    qint64 fallbackTransitions = 0;
    qint64 staleTicks = 0;
    QString lastKind;
};
QString sessionSummaryEvent(const SessionSummary& summary);

} // namespace pelicarte::ReadingDiagnosticsEvents
