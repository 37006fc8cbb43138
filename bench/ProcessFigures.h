#pragma once

// What the benchmarks read of their own process: the monotonic clock, the CPU time of all its
// threads, the resident size and what of the heap is in use.
#include <QFile>

#include <ctime>

#include <malloc.h>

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
