/*
 * Pins the text line that carries a telemetry event through the diagnostic log. The context map
 * becomes compact JSON, that JSON becomes the last of four fields joined by bars, and the finished
 * line is stored as the message of a log entry. A further test covers the separate JSON record of
 * an event, which is encoded, decoded and then altered to find the limits of decoding.
 */
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TelemetryEvents, CompactJSONSortsKeysAndEscapesOnlyWhatJSONNeeds) {
    EXPECT_EQ(TelemetryEvents::compactJSON({}), "{}");
    // The keys go in as b, a and come out as a, b, so equal maps give equal text.
    EXPECT_EQ(TelemetryEvents::compactJSON({{"b", "2"}, {"a", "1"}}), R"({"a":"1","b":"2"})");

    const QString tricky = QString::fromUtf8("q\"b\\n\ne\x1b/\x7f é 🐦\t\r");
    const QString text = TelemetryEvents::compactJSON({{"k", tricky}});
    EXPECT_EQ(text, QString::fromUtf8("{\"k\":\"q\\\"b\\\\n\\ne\\u001b/\x7f é 🐦\\t\\r\"}"));
    // Any conforming parser reads it back to the same map.
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(parsed.value("k").toString(), tricky);
}

TEST(TelemetryEvents, LineAndEmit) {
    // An empty context still writes {}, so the fourth field is present.
    EXPECT_EQ(TelemetryEvents::line(FleetEventType::autoResumeOutcome, "auto-resume", {}),
              "PLT-EVENT|auto_resume_outcome|auto-resume|{}");

    DiagnosticLog log(10, std::nullopt, 1);
    TelemetryEvents::emitLine(FleetEventType::rosterStale, "status-poll", {{"misses", "3"}}, log);
    const auto entries = log.snapshot();
    ASSERT_EQ(entries.size(), 1);
    // The event type sets the level, here a warning for a stale roster. The category is used
    // twice, in the entry and inside the line.
    EXPECT_EQ(entries[0].level, DiagnosticEntry::Level::warning);
    EXPECT_EQ(entries[0].category, "status-poll");
    EXPECT_EQ(entries[0].message, R"(PLT-EVENT|roster_stale|status-poll|{"misses":"3"})");
}

TEST(TelemetryEvent, JsonRoundTripAndStrictness) {
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    const TelemetryEvent event =
        TelemetryEvent::make(TelemetryEvent::EventType::appLaunch, "lifecycle", "launched",
                             std::nullopt, "app", {{"peak_gb", "1.5"}}, at);
    EXPECT_EQ(event.eventType, "app_launch");
    const QJsonObject object = event.toJson();
    EXPECT_FALSE(object.contains("technical_detail"));
    EXPECT_EQ(object.value("occurred_at").toString(), "2025-03-04T05:06:07Z");
    EXPECT_EQ(TelemetryEvent::fromJson(object), event);

    QJsonObject withNull = object;
    // Null stands for an absent detail, and the unknown member is ignored.
    withNull.insert("technical_detail", QJsonValue::Null);
    withNull.insert("unknown", 1);
    EXPECT_EQ(TelemetryEvent::fromJson(withNull), event);

    QJsonObject withoutSurface = object;
    withoutSurface.remove("surface");
    EXPECT_THROW(TelemetryEvent::fromJson(withoutSurface), json::DecodeError);
    QJsonObject numericContext = object;
    numericContext.insert("context", QJsonObject{{"n", 1}});
    EXPECT_THROW(TelemetryEvent::fromJson(numericContext), json::DecodeError);

    // Decoding does not check the type against the known set.
    const TelemetryEvent raw{"custom_type", "c", "m", "detail", "app", {}, at};
    EXPECT_EQ(TelemetryEvent::fromJson(raw.toJson()).eventType, "custom_type");
    EXPECT_EQ(TelemetryEvent::eventTypeFromRawValue("custom_type"), std::nullopt);
    EXPECT_EQ(TelemetryEvent::eventTypeFromRawValue("sign_in_failure"),
              TelemetryEvent::EventType::signInFailure);
}
