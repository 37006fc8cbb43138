#include "PelicarteCore/tmux/PaneSweepMemory.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace pelicarte {

namespace {

constexpr QChar sweepSeparator(0x1f);
// The sweep's nine fields, then the pane's state and the time its panes were listed.
constexpr qsizetype sweepPaneFields = 9;
constexpr qsizetype sweepStateField = 9;
constexpr qsizetype sweepReadAtField = 10;
constexpr qsizetype sweepNameField = 11;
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
// missed later output of it, so only a capture listed after that second is kept. For a state of
// the pane's shape.
bool capturedAfterLastOutput(const QString& state, const QString& readAt) {
    bool known = false;
    const qint64 listed = readAt.toLongLong(&known);
    return known && state.section(QLatin1Char('.'), 3, 3).toLongLong() < listed;
}

// Where each line of an escaped field ("~", then each line's text and its "\n") ends.
QList<qsizetype> lineEnds(QStringView field) {
    QList<qsizetype> ends;
    for (qsizetype at = field.indexOf(u'\\', 1); at >= 0 && at + 1 < field.size();
         at = field.indexOf(u'\\', at + 2))
        if (field[at + 1] == u'n')
            ends.append(at + 2);
    return ends;
}

// A capture's field as sent: as it stands, or as its change against the held one of the pane
// ("^", where its lines begin among the held ones, how many of those run on, how many of the held
// ones end it, the held capture's name, then "~" and the lines between); none when the change
// names another capture or does not fit the held one.
std::optional<QString> sentField(const QString& sent, const QString& held, const QString& name) {
    if (!sent.startsWith(u'^'))
        return sent;
    const qsizetype tilde = sent.indexOf(u'~');
    const QList<QStringView> header =
        QStringView(sent).sliced(1, std::max<qsizetype>(tilde - 1, 0)).split(u' ');
    if (tilde < 0 || header.size() != 4 || name.isEmpty() || header[3] != name ||
        !held.startsWith(u'~'))
        return std::nullopt;
    const QList<qsizetype> ends = lineEnds(held);
    const qsizetype lines = ends.size();
    if ((ends.isEmpty() ? 1 : ends.last()) != held.size())
        return std::nullopt;
    std::array<qsizetype, 3> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        bool number = false;
        counts[i] = header[static_cast<qsizetype>(i)].toLongLong(&number);
        if (!number || counts[i] < 0 || counts[i] > lines)
            return std::nullopt;
    }
    const auto [from, kept, last] = counts;
    if (from + kept + last > lines)
        return std::nullopt;
    const auto start = [&](qsizetype line) { return line == 0 ? 1 : ends[line - 1]; };
    QString field = QStringLiteral("~");
    field.reserve(held.size() + sent.size());
    field += QStringView(held).sliced(start(from), start(from + kept) - start(from));
    field += QStringView(sent).sliced(tilde + 1);
    field += QStringView(held).sliced(start(lines - last));
    return field;
}

} // namespace

QString PaneSweepMemory::seenStates() const {
    const std::lock_guard guard(m_lock);
    QStringList states;
    for (const Captures& captures : m_captures)
        if (captures.seen)
            states.append(captures.state);
    return states.join(QLatin1Char(' '));
}

QString PaneSweepMemory::heldCaptures() const {
    const std::lock_guard guard(m_lock);
    const QString prefix = m_shell + QLatin1Char(':');
    QString held;
    for (auto it = m_captures.cbegin(); it != m_captures.cend(); ++it)
        if (!m_shell.isEmpty() && it->name.startsWith(prefix))
            held += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it->name.mid(prefix.size());
    return held.isEmpty() ? held : m_shell + held;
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
        const std::optional<QStringList> kept = restoreLine(line, reading);
        if (!kept)
            continue;
        if (!restored.isEmpty())
            restored += QLatin1Char('\n');
        restored += kept->join(sweepSeparator);
    }
    remember(std::move(reading));
    return restored;
}

std::optional<QStringList> PaneSweepMemory::restoreLine(QStringView line, Reading& reading) const {
    if (line.startsWith(walkedMark)) {
        reading.walked = line.mid(walkedMark.size()).toString();
        return std::nullopt;
    }
    QStringList fields;
    for (const QStringView field : line.split(sweepSeparator))
        fields.append(field.toString());
    if (fields.size() <= sweepReadAtField)
        return fields;
    const std::lock_guard guard(m_lock);
    const QString state = fields[sweepStateField];
    const QString pane = state.section(QLatin1Char('.'), 0, 2);
    const bool paneState = isPaneState(state);
    const auto found = paneState ? m_captures.constFind(pane) : m_captures.cend();
    const Captures held = found == m_captures.cend() ? Captures{} : *found;
    QString name = fields.value(sweepNameField);
    if (fields[sweepTailField] == keptCaptureMark) {
        if (found == m_captures.cend() || held.state != state)
            return std::nullopt;
        fields[sweepTailField] = held.tail;
        fields[sweepBottomField] = held.bottom;
        name = held.name;
    } else {
        const auto tail = sentField(fields[sweepTailField], held.tail, held.name);
        const auto bottom = sentField(fields[sweepBottomField], held.bottom, held.name);
        if (!tail || !bottom)
            return std::nullopt;
        fields[sweepTailField] = *tail;
        fields[sweepBottomField] = *bottom;
        if (!name.isEmpty())
            reading.shell = name.section(QLatin1Char(':'), 0, 0);
    }
    if (fields[sweepTreeField] == keptCaptureMark) {
        reading.keptProcesses = true;
        const Processes earlier = m_processes.value(pane);
        fields[sweepTreeField] = earlier.tree;
        fields[sweepLiveField] = earlier.live;
    }
    reading.processes.insert(pane, {fields[sweepTreeField], fields[sweepLiveField]});
    const bool seen = paneState && capturedAfterLastOutput(state, fields[sweepReadAtField]);
    if (paneState && (seen || !name.isEmpty()))
        reading.kept.insert(pane,
                            {state, fields[sweepTailField], fields[sweepBottomField], name, seen});
    fields.resize(sweepPaneFields);
    return fields;
}

void PaneSweepMemory::remember(Reading reading) {
    const std::lock_guard guard(m_lock);
    m_captures = std::move(reading.kept);
    if (!reading.shell.isEmpty())
        m_shell = reading.shell;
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
