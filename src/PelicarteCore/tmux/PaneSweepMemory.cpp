#include "PelicarteCore/tmux/PaneSweepMemory.h"

#include <QRegularExpression>
#include <QStringList>

namespace pelicarte {

namespace {

constexpr QChar sweepSeparator(0x1f);
// The sweep's nine fields, then the pane's state and the time its panes were listed.
constexpr qsizetype sweepPaneFields = 9;
constexpr qsizetype sweepStateField = 9;
constexpr qsizetype sweepReadAtField = 10;
constexpr qsizetype sweepTailField = 3;
constexpr qsizetype sweepBottomField = 4;
const QString keptCaptureMark = QStringLiteral("=");

// "server pid.$session.%pane.last output.width.height.history", as the sweep prints it.
bool isPaneState(const QString& state) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9]+\\.\\$[0-9]+\\.%[0-9]+(\\.[0-9]+){4}$"));
    return shape.match(state).hasMatch();
}

// tmux keeps the last output in whole seconds: a capture taken in that same second may have
// missed later output of it, so only a capture listed after that second is kept.
bool capturedAfterLastOutput(const QString& state, const QString& readAt) {
    bool known = false;
    const qint64 listed = readAt.toLongLong(&known);
    return known && isPaneState(state) &&
           state.section(QLatin1Char('.'), 3, 3).toLongLong() < listed;
}

} // namespace

QString PaneSweepMemory::seenStates() const {
    return QStringList(m_captures.keys()).join(QLatin1Char(' '));
}

QString PaneSweepMemory::restore(const QString& output) {
    QHash<QString, Captures> kept;
    QStringList lines;
    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList fields = line.toString().split(sweepSeparator);
        if (fields.size() <= sweepReadAtField) {
            lines.append(line.toString());
            continue;
        }
        const QString state = fields[sweepStateField];
        if (fields[sweepTailField] == keptCaptureMark) {
            const auto earlier = m_captures.constFind(state);
            if (earlier == m_captures.cend())
                continue;
            fields[sweepTailField] = earlier->tail;
            fields[sweepBottomField] = earlier->bottom;
        }
        if (capturedAfterLastOutput(state, fields[sweepReadAtField]))
            kept.insert(state, {fields[sweepTailField], fields[sweepBottomField]});
        fields.resize(sweepPaneFields);
        lines.append(fields.join(sweepSeparator));
    }
    m_captures = std::move(kept);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pelicarte
