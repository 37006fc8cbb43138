#pragma once

#include <QHash>
#include <QString>

namespace pelicarte {

// The captures of one server's last pane sweep, keyed by each pane's state as tmux showed it
// (server, session, pane, last output, size, history). The next sweep sends the states whose
// last output came before their capture, tmux captures only the panes whose state moved on, and
// the kept captures fill in the rest: the sweep's lines come out as if every pane was captured.
class PaneSweepMemory {
public:
    // The states to send, separated by blanks.
    QString seenStates() const;
    // The sweep's output with every kept capture filled in and the state fields dropped; this
    // sweep's captures replace the kept ones. A line whose capture was kept by an earlier sweep
    // that is no longer remembered is left out, as if its capture had failed.
    QString restore(const QString& output);

private:
    struct Captures {
        QString tail;
        QString bottom;
    };
    QHash<QString, Captures> m_captures;
};

} // namespace pelicarte
