/*
 * Pins the JSON form of a telemetry event. One event with a fixed UTC time is encoded, decoded and
 * compared, and then altered copies of its JSON show which changes decoding accepts and which it
 * refuses.
 */
#include "PelicarteCore/diagnostics/TelemetryEvent.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TelemetryEvent, JsonRoundTripAndStrictness) {
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    const TelemetryEvent event =
        TelemetryEvent::make(TelemetryEvent::EventType::appLaunch, "lifecycle", "launched",
                             std::nullopt, "app", {{"peak_gb", "1.5"}}, at);
    EXPECT_EQ(event.eventType, "app_launch");
    const QJsonObject object = event.toJson();
    // An absent detail is left out of the object, not written as null.
    EXPECT_FALSE(object.contains("technical_detail"));
    EXPECT_EQ(object.value("occurred_at").toString(), "2025-03-04T05:06:07Z");
    EXPECT_EQ(TelemetryEvent::fromJson(object), event);

    QJsonObject withNull = object;
    // On reading, null counts as absent and an unknown key is skipped.
    withNull.insert("technical_detail", QJsonValue::Null);
    withNull.insert("unknown", 1);
    EXPECT_EQ(TelemetryEvent::fromJson(withNull), event);

    QJsonObject withoutSurface = object;
    withoutSurface.remove("surface");
    EXPECT_THROW(TelemetryEvent::fromJson(withoutSurface), json::DecodeError);
    QJsonObject numericContext = object;
    // Context values must be strings: the number 1 is refused, not converted.
    numericContext.insert("context", QJsonObject{{"n", 1}});
    EXPECT_THROW(TelemetryEvent::fromJson(numericContext), json::DecodeError);

    // The record keeps a type string outside the known set, and only the lookup below turns it
    // down.
    const TelemetryEvent raw{"custom_type", "c", "m", "detail", "app", {}, at};
    EXPECT_EQ(TelemetryEvent::fromJson(raw.toJson()).eventType, "custom_type");
    EXPECT_EQ(TelemetryEvent::eventTypeFromRawValue("custom_type"), std::nullopt);
    EXPECT_EQ(TelemetryEvent::eventTypeFromRawValue("sign_in_failure"),
              TelemetryEvent::EventType::signInFailure);
}
