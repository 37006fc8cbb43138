/*
 * Checks the pure helpers behind the crash sweep: finding crash markers in log text, reading the
 * day from a log file name, and hashing text to a stable key. A hit carries the trimmed marker
 * line, the lines around it and a time, which falls back to the caller's value when the text has
 * none.
 */
#include "PelicarteCore/telemetry/TelemetryCrashSweep.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TelemetryCrashSweep, HitsTakeTheLastTimeAndSurroundingLines) {
    const QDateTime fallback(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QString text = QStringLiteral("2025-03-04T10:00:00.000Z INFO [app] started\n"
                                        "plain line\n"
                                        "  === Pelicarte CRASH signal 11\t\n"
                                        "frame 1\n"
                                        "frame 2\n"
                                        "frame 3\n"
                                        "=== Pelicarte UNCAUGHT EXCEPTION boom");
    const auto hits = TelemetryCrashSweep::crashMarkerHits(text, fallback);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].markerLine, "=== Pelicarte CRASH signal 11");
    EXPECT_EQ(hits[0].contextText, text.split('\n').mid(0, 5).join('\n'));
    EXPECT_EQ(hits[0].timestamp, QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(hits[1].contextText, text.split('\n').mid(3, 4).join('\n'));

    const auto untimed =
        TelemetryCrashSweep::crashMarkerHits("=== Pelicarte CRASH x\nnext", fallback);
    ASSERT_EQ(untimed.size(), 1);
    EXPECT_EQ(untimed[0].timestamp, fallback);
    EXPECT_EQ(untimed[0].contextText, "=== Pelicarte CRASH x\nnext");
    EXPECT_TRUE(TelemetryCrashSweep::crashMarkerHits("=== pelicarte crash", fallback).isEmpty());
}

// The day starts at local midnight, not UTC. Prefix, suffix and a real calendar date are all
// required, so month 13 gives no value.
TEST(TelemetryCrashSweep, DayOfAFileName) {
    EXPECT_EQ(TelemetryCrashSweep::dayDate("pelicarte-2024-12-31.log"),
              QDate(2024, 12, 31).startOfDay(QTimeZone::systemTimeZone()));
    for (const char* name : {"pelicarte-.log", "pelicarte-notadate.log", "other-2024-12-31.log",
                             "pelicarte-2024-12-31.txt", "pelicarte-2024-13-01.log"})
        EXPECT_FALSE(TelemetryCrashSweep::dayDate(name).has_value()) << name;
}

TEST(TelemetryCrashSweep, StableHashIsFnv1a64) {
    EXPECT_EQ(TelemetryCrashSweep::stableHash(""), "cbf29ce484222325");
    EXPECT_EQ(TelemetryCrashSweep::stableHash("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(TelemetryCrashSweep::stableHash("foobar"), "85944171f73967e8");
}
