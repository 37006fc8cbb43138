#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace pelicarte::testing {

// How many threads of this process carry the given name, as the kernel knows them (a thread's
// name is cut to 15 characters there).
inline int threadsNamed(const QString& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toLatin1())
            ++count;
    }
    return count;
}

// Every thread of this process.
inline int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// The file descriptors this process holds open.
inline qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

// The threads a terminal pane runs for its channel.
inline int paneThreads() {
    return threadsNamed(QStringLiteral("pane-reader")) +
           threadsNamed(QStringLiteral("pane-writer"));
}

} // namespace pelicarte::testing
