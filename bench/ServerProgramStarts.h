#pragma once

// The programs a loopback server starts for its watchers while one of these lives: strace follows
// every process below the roots (but the excluded ones) and counts the execve calls that succeed.
// Its own cost on the traced processes is small (only execve stops them), but the benchmarks
// count the programs over a minute of their own, apart from the CPU they measure.
#include "ServerCpu.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace pelicarte::bench {

class ServerProgramStarts {
public:
    ServerProgramStarts(const QList<int>& roots, const QList<int>& excluded) {
        QStringList arguments{QStringLiteral("-f"),
                              QStringLiteral("-qq"),
                              QStringLiteral("--seccomp-bpf"),
                              QStringLiteral("-e"),
                              QStringLiteral("trace=execve"),
                              QStringLiteral("-o"),
                              m_log()};
        const ProcessTable table = ProcessTable::read();
        for (auto it = table.parents.cbegin(); it != table.parents.cend(); ++it)
            if (table.descendsFrom(it.key(), roots) && !table.descendsFrom(it.key(), excluded))
                arguments << QStringLiteral("-p") << QString::number(it.key());
        m_strace.start(QStringLiteral("strace"), arguments);
        m_strace.waitForStarted();
        // strace attaches to each process in turn before it follows any.
        QThread::sleep(1);
    }

    // Stops following; the programs started meanwhile.
    int stop() {
        ::kill(pid_t(m_strace.processId()), SIGINT);
        m_strace.waitForFinished(10'000);
        QFile log(m_log());
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        int started = 0;
        for (const QByteArray& line : log.readAll().split('\n'))
            if ((line.contains("execve(") || line.contains("<... execve resumed>")) &&
                line.trimmed().endsWith("= 0"))
                ++started;
        return started;
    }

private:
    QString m_log() const { return m_folder.filePath(QStringLiteral("execve.log")); }

    QTemporaryDir m_folder;
    QProcess m_strace;
};

} // namespace pelicarte::bench
