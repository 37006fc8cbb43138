#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

namespace pelicarte {

// What one server's last run of a pane-walking script found in each pane (the agent bindings, or
// the conversation files the agents hold open), keyed by each pane's state as the run printed it
// (server, pane, process, foreground command). The next run sends those states, the server walks
// only the panes whose state changed, and the kept answers fill in the rest: the lines come out
// as if every pane was walked.
class PaneBindingMemory {
public:
    // The states to send, separated by blanks; empty when every pane must be walked: nothing is
    // remembered, or the answers were kept three runs in a row, so an agent that starts below
    // an unchanged pane is seen within four.
    QString boundStates() const;
    // The run's output with every kept answer filled in, the state fields and the empty answers
    // dropped; this run's answers replace the remembered ones. A line is socket, session, answer
    // and state, split by the unit separator; its restored form joins the first three with
    // joiner. A pane may print several answers.
    QString restore(const QString& output, QChar joiner = QChar(0x1f));

private:
    // By pane state; empty for a pane without an answer.
    QHash<QString, QStringList> m_bindings;
    int m_runsKept = 0;
};

} // namespace pelicarte
