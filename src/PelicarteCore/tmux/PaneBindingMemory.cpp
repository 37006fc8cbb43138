/*
 * Carries the answers of one script run over to the next. boundStates gives out the remembered
 * states, and restore reads the reply, replaces each kept mark with the answers stored under that
 * state, and stores the outcome. Both depend on the same map and run count, so a run's output goes
 * through restore before the next states are asked for.
 */
#include "PelicarteCore/tmux/PaneBindingMemory.h"

namespace pelicarte {

namespace {

constexpr QChar bindingSeparator(0x1f);
const QString keptBindingMark = QStringLiteral("=");

} // namespace

PaneBindingMemory::PaneBindingMemory(std::optional<int> keptRunLimit)
    : m_keptRunLimit(keptRunLimit) {}

QString PaneBindingMemory::boundStates() const {
    return !m_keptRunLimit || m_runsKept < *m_keptRunLimit
               ? QStringList(m_bindings.keys()).join(QLatin1Char(' '))
               : QString();
}

// The answer and the state are split off from the end, so a session name keeps whatever it
// holds; only the separator after the socket becomes the joiner.
QString PaneBindingMemory::restore(const QString& output, QChar joiner) {
    QHash<QString, QStringList> bindings;
    bool kept = false;
    QStringList lines;
    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype stateAt = line.lastIndexOf(bindingSeparator);
        // A start of -1 would make lastIndexOf search from the end, so a separator at index 0
        // stops here.
        const qsizetype idAt = stateAt > 0 ? line.lastIndexOf(bindingSeparator, stateAt - 1) : -1;
        const qsizetype socketEnd = line.indexOf(bindingSeparator);
        if (idAt < 0 || socketEnd == idAt) {
            lines.append(line.toString());
            continue;
        }
        const QString state = line.mid(stateAt + 1).toString();
        const QString id = line.mid(idAt + 1, stateAt - idAt - 1).toString();
        const QString pane = line.left(socketEnd).toString() + joiner +
                             line.mid(socketEnd + 1, idAt - socketEnd - 1).toString() + joiner;
        const QStringList answers = id == keptBindingMark ? m_bindings.value(state)
                                    : id.isEmpty()        ? QStringList()
                                                          : QStringList{id};
        kept = kept || id == keptBindingMark;
        for (const QString& answer : answers)
            lines.append(pane + answer);
        // Lines sharing a state add up, and an empty answer still creates the entry, so its state
        // is sent too.
        if (!state.isEmpty())
            bindings[state] += answers;
    }
    m_bindings = std::move(bindings);
    // One kept answer counts the whole run. Under a limit of 3 the count reaches 3, then
    // boundStates returns nothing.
    m_runsKept = kept ? m_runsKept + 1 : 0;
    return lines.join(QLatin1Char('\n'));
}

} // namespace pelicarte
