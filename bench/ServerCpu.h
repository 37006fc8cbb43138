#pragma once

// What a loopback server spends on its watchers, read from /proc: the benchmarks that measure the
// application's load on the server share it.
#include "support/SshServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <unistd.h>

namespace pelicarte::bench {

// CPU seconds (user and system, reaped children included) of one process.
inline double processCpuSeconds(const QString& pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    double ticks = 0;
    for (int field = 11; field <= 14; ++field) // utime, stime, cutime, cstime
        ticks += fields[field].toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// Every process's parent and name, as /proc has them now.
struct ProcessTable {
    QHash<int, int> parents;
    QHash<int, QString> names;

    static ProcessTable read() {
        ProcessTable table;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const int pid = entry.toInt();
            QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
            if (pid <= 0 || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = file.readAll();
            const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
            table.names[pid] = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
            table.parents[pid] = stat.mid(close + 2).split(' ').value(1).toInt();
        }
        return table;
    }
    bool descendsFrom(int pid, const QList<int>& roots) const {
        for (int hops = 0; pid > 1 && hops < 64; ++hops, pid = parents.value(pid))
            if (roots.contains(pid))
                return true;
        return false;
    }
};

// What the server spends serving its watchers: its sshd with every session and command under it,
// and the tmux server, less what the bench itself runs there (its stand-in agents, with whatever
// they start), which it names by process id.
inline double serverCpuSeconds(const QList<int>& roots, const QList<int>& excluded = {}) {
    const ProcessTable table = ProcessTable::read();
    double seconds = 0;
    for (auto it = table.parents.cbegin(); it != table.parents.cend(); ++it)
        if (table.descendsFrom(it.key(), roots) && !table.descendsFrom(it.key(), excluded))
            seconds += processCpuSeconds(QString::number(it.key()));
    return seconds;
}

// The loopback sshd (a child of this process) and the account's tmux servers of these sockets.
inline QList<int> serverRoots(const testing::SshServer& server, const QStringList& sockets) {
    QList<int> roots;
    const ProcessTable table = ProcessTable::read();
    for (auto it = table.parents.cbegin(); it != table.parents.cend(); ++it)
        if (it.value() == int(::getpid()) && table.names.value(it.key()) == QLatin1String("sshd"))
            roots.append(it.key());
    for (const QString& socket : sockets)
        roots.append(server
                         .runAsKeyUser(
                             QStringLiteral("tmux -L '%1' display-message -p '#{pid}'").arg(socket))
                         .trimmed()
                         .toInt());
    return roots;
}

} // namespace pelicarte::bench
