/*
 * Checks how marked log lines are turned into telemetry events and how a watermark keeps lines
 * from being taken twice. bridgeEvents parses the text and returns the events with the newest time
 * it saw; that time, stored in the settings, is the lower bound for the next call. The list of
 * accepted types is a separate check that parsing does not apply.
 */
#include "PelicarteCore/telemetry/TelemetryLogBridge.h"

#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Same day and zone as the log lines below, so a test needs to name just the time.
QDateTime atTime(int hour, int minute, int second, int ms = 0) {
    return QDateTime(QDate(2025, 3, 4), QTime(hour, minute, second, ms), QTimeZone::utc());
}

} // namespace

TEST(TelemetryLogBridge, TurnsMarkerLinesIntoEvents) {
    // Nine lines give four events: the blank line, the INFO line, the line with an empty type and
    // the line without a time yield none.
    const QString text = QStringLiteral(
        "2025-03-04T10:00:00.000Z WARNING [status-poll] "
        "PLT-EVENT|roster_stale|status-poll|{\"misses\":\"3\"}\n"
        "\n"
        "2025-03-04T10:00:01.000Z INFO [app] nothing to see\n"
        "2025-03-04T10:00:02Z WARNING [wake-refresh] PLT-EVENT|wake_refresh_failed|wake-refresh\n"
        "2025-03-04T10:00:03.000Z WARNING [x] PLT-EVENT|auto_resume_outcome|auto-resume|{\"n\":1}\n"
        "2025-03-04T10:00:04.000Z WARNING [x] "
        "PLT-EVENT|roster_stale|status-poll|{\"a\":\"b|c\"}|tail\n"
        "2025-03-04T10:00:05.000Z WARNING [x] PLT-EVENT||status-poll|{}\n"
        "no-time WARNING PLT-EVENT|roster_stale|status-poll|{}\n");
    const auto parsed = TelemetryLogBridge::bridgeEvents(text, std::nullopt);
    ASSERT_EQ(parsed.events.size(), 4);

    const TelemetryEvent& first = parsed.events[0];
    EXPECT_EQ(first.eventType, "roster_stale");
    EXPECT_EQ(first.category, "status-poll");
    // The message is everything after the "PLT-EVENT|" mark, unparsed, so it repeats the type and
    // the category.
    EXPECT_EQ(first.message, "roster_stale|status-poll|{\"misses\":\"3\"}");
    EXPECT_EQ(first.surface, "log_bridge");
    EXPECT_FALSE(first.technicalDetail.has_value());
    EXPECT_EQ(first.context, (TelemetryContext{{"misses", "3"}}));
    EXPECT_EQ(first.occurredAt, atTime(10, 0, 0));

    // Without fractional seconds, and with only two fields.
    EXPECT_EQ(parsed.events[1].occurredAt, atTime(10, 0, 2));
    EXPECT_EQ(parsed.events[1].message, "wake_refresh_failed|wake-refresh");
    EXPECT_TRUE(parsed.events[1].context.isEmpty());
    // A number value keeps the whole field under "raw"; further "|" stay in the third field.
    EXPECT_EQ(parsed.events[2].context, (TelemetryContext{{"raw", "{\"n\":1}"}}));
    // With "|tail" behind it the third field is no longer valid JSON, so it is kept as text and
    // not lost.
    EXPECT_EQ(parsed.events[3].context, (TelemetryContext{{"raw", "{\"a\":\"b|c\"}|tail"}}));
    // The line with an empty type still moved the newest time.
    EXPECT_EQ(parsed.newestTimestamp, atTime(10, 0, 5));
}

TEST(TelemetryLogBridge, OnlyLinesAfterTheWatermark) {
    const QString text = QStringLiteral(
        "2025-03-04T10:00:00.000Z WARNING [x] PLT-EVENT|roster_stale|status-poll|{}\n"
        "2025-03-04T10:00:00.001Z WARNING [x] PLT-EVENT|roster_stale|status-poll|{}\n");
    // The bound is exclusive: the line at exactly 10:00:00.000 is left out, and the one a
    // millisecond later is taken.
    const auto parsed = TelemetryLogBridge::bridgeEvents(text, atTime(10, 0, 0));
    ASSERT_EQ(parsed.events.size(), 1);
    EXPECT_EQ(parsed.events[0].occurredAt, atTime(10, 0, 0, 1));

    const auto none = TelemetryLogBridge::bridgeEvents(text, atTime(10, 0, 0, 1));
    EXPECT_TRUE(none.events.isEmpty());
    // With nothing newer there is no newest time, so a caller can tell that the watermark need not
    // move.
    EXPECT_FALSE(none.newestTimestamp.has_value());
}

TEST(TelemetryLogBridge, AcceptedTypesAndStoredWatermark) {
    const auto& accepted = TelemetryLogBridge::acceptedEventTypes();
    EXPECT_EQ(accepted.size(), 12);
    for (const char* type : {"app_launch", "crash_marker", "roster_stale", "auto_resume_outcome"})
        EXPECT_TRUE(accepted.contains(type)) << type;
    EXPECT_FALSE(accepted.contains("roster_stael"));

    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_FALSE(TelemetryLogBridge::storedWatermark(settings, "k").has_value());
    TelemetryLogBridge::storeWatermark(settings, "k", atTime(10, 0, 0, 250));
    // The milliseconds must survive storing. A watermark cut to 10:00:00 would let lines from the
    // same second through again.
    EXPECT_EQ(TelemetryLogBridge::storedWatermark(settings, "k"), atTime(10, 0, 0, 250));
    // A missing key means no watermark, but an unreadable value yields a fixed early date.
    settings.setValue("k", "not a number");
    EXPECT_EQ(TelemetryLogBridge::storedWatermark(settings, "k"),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
}
