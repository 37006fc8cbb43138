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
constexpr qsizetype sweepTreeField = 6;
constexpr qsizetype sweepLiveField = 7;
const QString keptCaptureMark = QStringLiteral("=");
// The line that names what the panes ran when this sweep read the process table.
const QString walkedMark = QStringLiteral("pl-walked ");
// Sweeps in a row that may keep one reading of the process table.
constexpr int keptWalkLimit = 3;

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
    const std::lock_guard guard(m_lock);
    return QStringList(m_captures.keys()).join(QLatin1Char(' '));
}

QString PaneSweepMemory::walkedProcesses() const {
    const std::lock_guard guard(m_lock);
    return m_sweepsSinceWalk < keptWalkLimit ? m_walked : QString();
}

QString PaneSweepMemory::restore(const QString& output) {
    Reading reading;
    // The lines are written straight into one text, never held as a list beside it.
    QString restored;
    restored.reserve(output.size());
    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        const std::optional<QString> kept = restoreLine(line, reading);
        if (!kept)
            continue;
        if (!restored.isEmpty())
            restored += QLatin1Char('\n');
        restored += *kept;
    }
    remember(std::move(reading));
    return restored;
}

std::optional<QString> PaneSweepMemory::restoreLine(QStringView line, Reading& reading) const {
    if (line.startsWith(walkedMark)) {
        reading.walked = line.mid(walkedMark.size()).toString();
        return std::nullopt;
    }
    QStringList fields = line.toString().split(sweepSeparator);
    if (fields.size() <= sweepReadAtField)
        return line.toString();
    const std::lock_guard guard(m_lock);
    const QString state = fields[sweepStateField];
    if (fields[sweepTailField] == keptCaptureMark) {
        const auto earlier = m_captures.constFind(state);
        if (earlier == m_captures.cend())
            return std::nullopt;
        fields[sweepTailField] = earlier->tail;
        fields[sweepBottomField] = earlier->bottom;
    }
    const QString pane = state.section(QLatin1Char('.'), 0, 2);
    if (fields[sweepTreeField] == keptCaptureMark) {
        reading.keptProcesses = true;
        const Processes earlier = m_processes.value(pane);
        fields[sweepTreeField] = earlier.tree;
        fields[sweepLiveField] = earlier.live;
    }
    reading.processes.insert(pane, {fields[sweepTreeField], fields[sweepLiveField]});
    if (capturedAfterLastOutput(state, fields[sweepReadAtField]))
        reading.kept.insert(state, {fields[sweepTailField], fields[sweepBottomField]});
    fields.resize(sweepPaneFields);
    return fields.join(sweepSeparator);
}

void PaneSweepMemory::remember(Reading reading) {
    const std::lock_guard guard(m_lock);
    m_captures = std::move(reading.kept);
    rememberProcesses(reading.walked, reading.keptProcesses, std::move(reading.processes));
}

// A sweep that read the process table and named what the panes ran starts a new reading to keep;
// one that kept the reading ages it; any other leaves nothing to keep.
void PaneSweepMemory::rememberProcesses(const QString& walked, bool kept,
                                        QHash<QString, Processes> read) {
    if (!walked.isEmpty()) {
        m_walked = walked;
        m_sweepsSinceWalk = 0;
        m_processes = std::move(read);
    } else if (kept) {
        ++m_sweepsSinceWalk;
    } else {
        m_walked.clear();
        m_processes.clear();
    }
}

} // namespace pelicarte
