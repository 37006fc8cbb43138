#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// A crash marker found in a log file, with a few lines around it and its time.
struct TelemetryCrashMarkerHit {
    QString markerLine;
    QString contextText;
    QDateTime timestamp;

    bool operator==(const TelemetryCrashMarkerHit&) const = default;
};

namespace TelemetryCrashSweep {

constexpr int maxEventsPerSweep = 5;
constexpr int maxRememberedHashes = 50;

// Hits in line order; a marker takes the time of the last timestamped line at or before it.
QList<TelemetryCrashMarkerHit> crashMarkerHits(const QString& logText,
                                               const QDateTime& fallbackDate);
// The local start of the day a "pelicarte-yyyy-MM-dd.log" name gives.
std::optional<QDateTime> dayDate(const QString& logFileName);
// 64-bit FNV-1a of the UTF-8 bytes, lower-case hexadecimal without leading zeros.
QString stableHash(const QString& text);
QDateTime distantPast();

} // namespace TelemetryCrashSweep

} // namespace pelicarte
