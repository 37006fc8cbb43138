/*
 * Scans log text for crash markers, pairing each with its surrounding lines and the latest time
 * read so far, and supplies the helpers for dating a log file by its name and for hashing text.
 * The functions keep no state between calls.
 */
#include "PelicarteCore/telemetry/TelemetryCrashSweep.h"

#include "PelicarteCore/telemetry/TelemetryLogBridge.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace pelicarte::TelemetryCrashSweep {

namespace {

bool isMarker(const QString& line) {
    return line.contains(QLatin1String("=== Pelicarte CRASH")) ||
           line.contains(QLatin1String("=== Pelicarte UNCAUGHT EXCEPTION"));
}

QString trimmedSpacesAndTabs(const QString& line) {
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

} // namespace

QList<TelemetryCrashMarkerHit> crashMarkerHits(const QString& logText,
                                               const QDateTime& fallbackDate) {
    const QStringList lines = logText.split(QLatin1Char('\n'));
    QList<TelemetryCrashMarkerHit> hits;
    std::optional<QDateTime> last;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Lines without a leading timestamp leave the previous time in force. This runs before the
        // marker test so that a marker's own timestamp wins.
        if (space >= 0)
            if (const auto time = TelemetryLogBridge::parseLogTime(line.left(space)))
                last = time;
        if (!isMarker(line))
            continue;
        // Three lines before and two after, clamped to the text: a marker at index 1 of ten lines
        // gets indexes 0 to 3. Markers close together each yield a hit, with overlapping context.
        const qsizetype from = std::max<qsizetype>(i - 3, 0);
        const qsizetype to = std::min<qsizetype>(i + 2, lines.size() - 1);
        hits.append({trimmedSpacesAndTabs(line),
                     lines.mid(from, to - from + 1).join(QLatin1Char('\n')),
                     last.value_or(fallbackDate)});
    }
    return hits;
}

std::optional<QDateTime> dayDate(const QString& logFileName) {
    const QString prefix = QStringLiteral("pelicarte-");
    const QString suffix = QStringLiteral(".log");
    // The size check keeps the length passed to mid below from going negative.
    if (!logFileName.startsWith(prefix) || !logFileName.endsWith(suffix) ||
        logFileName.size() < prefix.size() + suffix.size())
        return std::nullopt;
    const QString day =
        logFileName.mid(prefix.size(), logFileName.size() - prefix.size() - suffix.size());
    // The C locale keeps the parsing independent of the user's settings; an empty or impossible
    // day gives an invalid date and so no result.
    const QDate date = QLocale::c().toDate(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay(QTimeZone::systemTimeZone());
}

QString stableHash(const QString& text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise extend its
        // sign into the upper bits and change the hash. The multiplication wraps modulo 2^64.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

// Midnight UTC on 1 January of year 1, a valid date that sorts before real log times.
QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace pelicarte::TelemetryCrashSweep
