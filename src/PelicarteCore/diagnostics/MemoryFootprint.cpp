/*
 * Turns the kernel's text reports about this process into one byte count. The two /proc files are
 * read whole and handed to a parser that touches no files itself. An unreadable file becomes empty
 * text, in which no field is found.
 */
#include "PelicarteCore/diagnostics/MemoryFootprint.h"

#include <QFile>
#include <QList>

namespace pelicarte::MemoryFootprint {

namespace {

// The value of a "Name:   1234 kB" line, in bytes.
std::optional<quint64> fieldBytes(const QByteArray& text, const QByteArray& name) {
    // The colon in the match keeps "Swap" from taking the "SwapPss" line.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        // simplified() folds the padding: "VmRSS:   1234 kB" gives "1234" and "kB", so 1234 * 1024
        // = 1263616 bytes.
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return parts.value(1) == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

QByteArray readProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::optional<quint64> footprintFromProc(const QByteArray& smapsRollup, const QByteArray& status) {
    const auto dirty = fieldBytes(smapsRollup, "Private_Dirty");
    // Swap counts only when Private_Dirty was read; a missing Swap adds 0.
    const quint64 footprint = dirty ? *dirty + fieldBytes(smapsRollup, "Swap").value_or(0) : 0;
    if (footprint > 0)
        return footprint;
    return fieldBytes(status, "VmRSS");
}

std::optional<quint64> currentFootprintBytes() {
    return footprintFromProc(readProcFile("/proc/self/smaps_rollup"),
                             readProcFile("/proc/self/status"));
}

} // namespace pelicarte::MemoryFootprint
