#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

// What one server's last run of a pane-reading script found in each pane (the agent bindings, the
// conversation files the agents hold open, or the titles in the panes' scrollback), keyed by each
// pane's state as the run printed it (server, pane, process, foreground command; or server,
// session, pane, last output, size, history). The next run sends those states, the server reads
// only the panes whose state changed, and the kept answers fill in the rest: the lines come out
// as if every pane was read.
class PaneBindingMemory {
public:
    // Runs in a row that may keep answers before one reads every pane again; none where a state
    // fixes its pane's answer.
    explicit PaneBindingMemory(std::optional<int> keptRunLimit = 3);

    // The states to send, separated by blanks; empty when every pane must be read: nothing is
    // remembered, or the answers were kept as many runs in a row as the limit allows (three by
    // default, so an agent that starts below an unchanged pane is seen within four).
    QString boundStates() const;
    // The run's output with every kept answer filled in, the state fields and the empty answers
    // dropped; this run's answers replace the remembered ones. A line is socket, session, answer
    // and state, split by the unit separator; its restored form joins the first three with
    // joiner. A pane may print several answers. A line without a state is not remembered.
    QString restore(const QString& output, QChar joiner = QChar(0x1f));

private:
    std::optional<int> m_keptRunLimit;
    // By pane state; empty for a pane without an answer.
    QHash<QString, QStringList> m_bindings;
    int m_runsKept = 0;
};

} // namespace pelicarte
