#pragma once

// A benchmark whose set-up is long (a thousand sessions started, say) measures under the
// machine's bench lock and on its measuring cores only once that set-up is done, when the runner
// names them: PELICARTE_BENCH_LOCK, a file taken with flock as flock(1) takes it, and
// PELICARTE_BENCH_CPUS, a CPU list as taskset(1) takes it ("11-14", "2,4-6"). Without them the
// benchmark runs as it was started.
#include "ServerCpu.h"

#include <QByteArray>
#include <QDir>
#include <QList>

#include <cstdio>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

namespace pelicarte::bench {

inline cpu_set_t cpuList(const QByteArray& list) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (const QByteArray& range : list.split(',')) {
        const QList<QByteArray> ends = range.split('-');
        const int first = ends.first().trimmed().toInt();
        const int last = ends.last().trimmed().toInt();
        for (int cpu = first; cpu <= last; ++cpu)
            CPU_SET(cpu, &cpus);
    }
    return cpus;
}

// Every thread of the process: a thread keeps the cores it was started on.
inline void pinProcess(int pid, const cpu_set_t& cpus) {
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
        ::sched_setaffinity(task.toInt(), sizeof cpus, &cpus);
}

// Waits for the lock and then moves this process and every process below it or below roots (the
// servers' tmux, which leaves its parent) to the measuring cores; what they start later inherits
// them. Once per process: the lock is held until the process ends.
inline void enterMeasurement(const QList<int>& roots = {}) {
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    const QByteArray lock = qgetenv("PELICARTE_BENCH_LOCK");
    if (!lock.isEmpty()) {
        std::fprintf(stderr, "waiting for %s\n", lock.constData());
        // Close-on-exec, so that no server started under the lock goes on holding it.
        const int fd = ::open(lock.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            qFatal("could not take %s", lock.constData());
    }
    const QByteArray list = qgetenv("PELICARTE_BENCH_CPUS");
    if (list.isEmpty())
        return;
    const cpu_set_t cpus = cpuList(list);
    const ProcessTable table = ProcessTable::read();
    const QList<int> from = roots + QList<int>{int(::getpid())};
    for (auto it = table.parents.cbegin(); it != table.parents.cend(); ++it)
        if (table.descendsFrom(it.key(), from))
            pinProcess(it.key(), cpus);
}

} // namespace pelicarte::bench
