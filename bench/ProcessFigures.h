#pragma once

// What the benchmarks read of their own process: the monotonic clock, the CPU time of all its
// threads, the main thread's wakes, the resident size and what of the heap is in use.
#include <QFile>

#include <ctime>

#include <malloc.h>
#include <unistd.h>

namespace pelicarte::bench {

inline qint64 monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Every thread's, so the work of helper threads (a software rasteriser's, say) counts too.
inline qint64 processCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A field of /proc/self/status given in kB ("VmRSS", "RssAnon"), in MiB.
inline double statusMiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray label = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// How often the main thread slept and was woken, since it started.
inline qint64 guiThreadWakes() {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(::getpid()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    return 0;
}

inline double residentMiB() {
    return statusMiB("VmRSS");
}

// The bytes the program holds from malloc, in every arena and in its own mappings: beside the
// resident size it tells memory held from memory the allocator kept after it was freed (small
// blocks a thread keeps for its next allocations count as held).
inline double heapInUseMiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

} // namespace pelicarte::bench
