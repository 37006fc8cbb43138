#pragma once

#include <QHash>
#include <QString>

namespace pelicarte {

// The agent bindings of one server's last binding run, keyed by each pane's state as the run
// printed it (server, pane, process, foreground command). The next run sends those states, the
// server walks only the panes whose state changed, and the kept bindings fill in the rest: the
// lines come out as if every pane was walked.
class PaneBindingMemory {
public:
    // The states to send, separated by blanks; empty when every pane must be walked: nothing is
    // remembered, or the bindings were kept three runs in a row, so an agent that starts below
    // an unchanged pane is seen within four.
    QString boundStates() const;
    // The run's output with every kept binding filled in, the state fields and the panes
    // without an agent dropped; this run's bindings replace the remembered ones.
    QString restore(const QString& output);

private:
    // By pane state; empty for a pane without an agent.
    QHash<QString, QString> m_bindings;
    int m_runsKept = 0;
};

} // namespace pelicarte
