/*
 * Turns the tab-separated output of a probe into one readiness row per agent, and renders such
 * rows as text. parse collects the states in a hash while it reads lines, then walks
 * AgentInstructionProviders::all(), so the order of the lines never affects the order of the rows.
 * presentState decodes the optional time and size fields, and plainTextReport needs nothing but
 * the finished rows and a server name.
 */
#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace pelicarte::AgentInstructionReadinessReport {

namespace {

// Expects a line whose first two fields parse has already checked. Field 2 is the change time in
// seconds since the epoch, field 3 the size in bytes, and either may be absent: "present",
// "codex", "1700000000.5", "420" gives 1700000000500 ms and 420 bytes.
AgentInstructionReadinessRow::State presentState(const QStringList& fields) {
    std::optional<QDateTime> time;
    if (fields.size() > 2) {
        bool ok = false;
        const double seconds = fields[2].toDouble(&ok);
        if (ok && std::isfinite(seconds)) {
            time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000),
                                                  QTimeZone::utc());
        }
    }
    qint64 size = 0;
    if (fields.size() > 3) {
        bool ok = false;
        const qint64 value = fields[3].toLongLong(&ok);
        // Text that is no number and negative values both become 0, which keeps the row's rule
        // that a size is never negative.
        size = ok && value > 0 ? value : 0;
    }
    return AgentInstructionReadinessRow::State::present(size, time);
}

} // namespace

QList<AgentInstructionReadinessRow> parse(const QString& probeOutput) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\x0B\x0C\u0085\u2028\u2029]"));
    QHash<AgentInstructionProvider, AgentInstructionReadinessRow::State> states;
    for (const QString& line : probeOutput.split(breaks, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        const auto provider = AgentInstructionProviders::fromRawValue(fields[1]);
        if (!provider)
            continue;
        // A later line for the same provider replaces an earlier one, while a line with any other
        // first word leaves the state as it was.
        if (fields[0] == QLatin1String("missing"))
            states[*provider] = AgentInstructionReadinessRow::State::missing();
        else if (fields[0] == QLatin1String("present"))
            states[*provider] = presentState(fields);
    }
    QList<AgentInstructionReadinessRow> rows;
    // value() returns a default-constructed State for a provider without a line, and that equals
    // State::missing().
    for (const AgentInstructionProvider provider : AgentInstructionProviders::all())
        rows.append({provider, states.value(provider)});
    return rows;
}

QString plainTextReport(const QList<AgentInstructionReadinessRow>& rows,
                        const QString& serverName) {
    QStringList lines{
        QStringLiteral("Agent setup readiness"), QStringLiteral("Server: ") + serverName, QString(),
        QStringLiteral("Metadata only: instruction-file contents are not included."), QString()};
    for (const AgentInstructionReadinessRow& row : rows) {
        lines << AgentInstructionProviders::displayName(row.provider)
              << QStringLiteral("Path: ") +
                     AgentInstructionProviders::instructionPath(row.provider);
        if (row.state.isPresent) {
            lines << QStringLiteral("State: Ready")
                  << QStringLiteral("Size: ") + QString::number(row.state.sizeBytes) +
                         QStringLiteral(" bytes")
                  << (row.state.modifiedAt ? QStringLiteral("Changed: ") +
                                                 row.state.modifiedAt->toUTC().toString(Qt::ISODate)
                                           : QStringLiteral("Changed: unknown"));
        } else {
            lines << QStringLiteral("State: Not set up yet");
        }
        lines << QString();
    }
    // Each row ends with a blank line; trimming removes the one after the last row.
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace pelicarte::AgentInstructionReadinessReport
