#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace pelicarte {

// The captures of one server's last pane sweep, by pane, with each pane's state as tmux showed it
// (server, session, pane, last output, size, history). The next sweep sends the states whose
// last output came before their capture, tmux captures only the panes whose state moved on, and
// the kept captures fill in the rest: the sweep's lines come out as if every pane was captured.
// A capture the server's shell kept too is named, and the next sweep in that shell sends a moved
// pane's captures as their change against it. Guarded by one lock: a sweep restores its output
// off the thread that starts the next one.
class PaneSweepMemory {
public:
    // The states to send, separated by blanks.
    QString seenStates() const;
    // The captures held that the shell of the last one named keeps: its name, then each pane and
    // its capture's number there ("pane=number"), separated by blanks; empty when none.
    QString heldCaptures() const;
    // What the panes ran at the last sweep that read the process table, to send so that the next
    // one need not read it again; empty when it must: nothing is remembered, or that reading is
    // three sweeps old, so a process that starts below a pane is seen within four.
    QString walkedProcesses() const;
    // The sweep's output with every kept capture, process tree and liveness filled in and the
    // state fields dropped; this sweep's captures replace the kept ones. A line whose capture was
    // kept by an earlier sweep that is no longer remembered is left out, as if its capture had
    // failed; a pane whose processes are no longer remembered reads as unknown.
    QString restore(const QString& output);

private:
    struct Captures {
        QString state;
        QString tail;
        QString bottom;
        // What the shell that kept this capture named it, "shell:number"; empty when none did.
        QString name;
        // Taken after the pane's last output, so it stands while the state does.
        bool seen = false;
    };
    struct Processes {
        QString tree;
        QString live;
    };

public:
    // What one sweep's lines leave to remember, gathered as they are restored.
    class Reading {
    private:
        friend class PaneSweepMemory;
        QHash<QString, Captures> kept;
        QHash<QString, Processes> processes;
        QString walked;
        QString shell;
        bool keptProcesses = false;
    };
    // restore for one line of the output, which may come before the rest of it has: the fields
    // of the line as restore writes it, or none when restore leaves it out.
    std::optional<QStringList> restoreLine(QStringView line, Reading& reading) const;
    // After the last line: this sweep's captures replace the kept ones.
    void remember(Reading reading);

private:
    void rememberProcesses(const QString& walked, bool kept, QHash<QString, Processes> read);

    mutable std::mutex m_lock;
    // By pane ("server pid.$session.%pane").
    QHash<QString, Captures> m_captures;
    // The shell that named the last capture restored.
    QString m_shell;
    // By pane ("server pid.$session.%pane"), from the last sweep that read the process table.
    QHash<QString, Processes> m_processes;
    QString m_walked;
    int m_sweepsSinceWalk = 0;
};

} // namespace pelicarte
