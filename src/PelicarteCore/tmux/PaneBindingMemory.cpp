#include "PelicarteCore/tmux/PaneBindingMemory.h"

#include <QStringList>

namespace pelicarte {

namespace {

constexpr QChar bindingSeparator(0x1f);
const QString keptBindingMark = QStringLiteral("=");
// Runs in a row that may keep the bindings of unchanged panes.
constexpr int keptRunLimit = 3;

} // namespace

QString PaneBindingMemory::boundStates() const {
    return m_runsKept < keptRunLimit ? QStringList(m_bindings.keys()).join(QLatin1Char(' '))
                                     : QString();
}

// A line is socket, session, agent id and the pane's state; the last two are split off from the
// end, so a session name keeps whatever it holds.
QString PaneBindingMemory::restore(const QString& output) {
    QHash<QString, QString> bindings;
    bool kept = false;
    QStringList lines;
    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype stateAt = line.lastIndexOf(bindingSeparator);
        const qsizetype idAt = stateAt > 0 ? line.lastIndexOf(bindingSeparator, stateAt - 1) : -1;
        if (idAt < 0 || line.indexOf(bindingSeparator) == idAt) {
            lines.append(line.toString());
            continue;
        }
        const QString state = line.mid(stateAt + 1).toString();
        QString id = line.mid(idAt + 1, stateAt - idAt - 1).toString();
        if (id == keptBindingMark) {
            kept = true;
            id = m_bindings.value(state);
        }
        bindings.insert(state, id);
        if (!id.isEmpty())
            lines.append(line.left(idAt + 1).toString() + id);
    }
    m_bindings = std::move(bindings);
    m_runsKept = kept ? m_runsKept + 1 : 0;
    return lines.join(QLatin1Char('\n'));
}

} // namespace pelicarte
