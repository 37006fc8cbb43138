#include "PelicarteCore/telemetry/TelemetrySanitizer.h"

#include "PelicarteCore/telemetry/TelemetryJson.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QString suffix = QStringLiteral("\u2026(truncated)");

TelemetryEvent eventWithMessage(const QString& message) {
    return {"connect_failure",
            "ssh",
            message,
            std::nullopt,
            "app",
            {},
            QDateTime::currentDateTimeUtc()};
}

QString cleanedMessage(const TelemetrySanitizer& sanitizer, const QString& message) {
    return sanitizer.sanitized(eventWithMessage(message)).message;
}

} // namespace

TEST(TelemetrySanitizer, PlaceholdersLongestFirstIgnoringCase) {
    TelemetrySanitizer sanitizer;
    sanitizer.addPlaceholder("Ada-Laptop", "this-device");
    sanitizer.registerSensitiveIdentity("box", "");
    sanitizer.registerSensitiveIdentity("box.corp.example", "root");
    sanitizer.registerSensitiveIdentity("BOX", "ROOT");
    sanitizer.registerSensitiveIdentity("gpu.example", "");

    EXPECT_EQ(cleanedMessage(sanitizer, "ada-laptop to BOX.corp.example as root and box"),
              "this-device to server-2 as user-1 and server-1");
    EXPECT_EQ(cleanedMessage(sanitizer, "GPU.example"), "server-3");
    EXPECT_EQ(sanitizer.placeholders().first().needle, "box.corp.example");
}

TEST(TelemetrySanitizer, ShortNamesUseANumberWithoutAPlaceholder) {
    TelemetrySanitizer sanitizer;
    sanitizer.registerSensitiveIdentity("db", "");
    sanitizer.registerSensitiveIdentity("web.example", "");
    sanitizer.addPlaceholder("pc", "this-device");
    EXPECT_EQ(cleanedMessage(sanitizer, "db and web.example on pc"), "db and server-2 on pc");
    EXPECT_EQ(sanitizer.placeholders().size(), 1);
}

TEST(TelemetrySanitizer, EveryTextIsCleanedAndOtherFieldsKept) {
    TelemetrySanitizer sanitizer;
    sanitizer.registerSensitiveIdentity("host.example", "bob");
    const TelemetryEvent event{"connect_failure",
                               "ssh",
                               "bob failed",
                               "to host.example",
                               "app",
                               {{"target", "bob@host.example:22"}},
                               QDateTime::currentDateTimeUtc()};
    const TelemetryEvent result = sanitizer.sanitized(event);
    EXPECT_EQ(result.message, "user-1 failed");
    EXPECT_EQ(result.technicalDetail, "to server-1");
    EXPECT_EQ(result.context.value("target"), "user-1@server-1:22");
    EXPECT_EQ(result.eventType, event.eventType);
    EXPECT_EQ(result.occurredAt, event.occurredAt);
    EXPECT_FALSE(sanitizer.sanitized(eventWithMessage("x")).technicalDetail.has_value());
}

TEST(TelemetrySanitizer, RedactsAddressesAndSecrets) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"me@build.example.com:22 failed", "[user]@[host] failed"},
        {"a@[fe80::1] down", "[user]@[host] down"},
        {"fe80::1 stays", "fe80::1 stays"},
        {"to 10.0.0.12 and 999.1.2.3", "to [ip] and [ip]"},
        {"version 1.2.3", "version 1.2.3"},
        {"user@localhost stays", "user@localhost stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TelemetrySanitizer::redactNetworkIdentifiers(c.input), c.expected) << c.input;

    TelemetrySanitizer sanitizer;
    EXPECT_FALSE(cleanedMessage(sanitizer, "Authorization: Bearer abcdefghijklmnopqrstuvwxyz123456")
                     .contains("abcdefghijklmnopqrstuvwxyz123456"));
}

TEST(TelemetrySanitizer, CutsTextsAfter4000Characters) {
    TelemetrySanitizer sanitizer;
    const QString exact(4000, QLatin1Char('x'));
    EXPECT_EQ(cleanedMessage(sanitizer, exact), exact);
    EXPECT_EQ(cleanedMessage(sanitizer, exact + "y"), exact + suffix);
    // Characters as the user sees them: an emoji counts once.
    const QString emoji = QString::fromUtf8("🐦").repeated(4000);
    EXPECT_EQ(cleanedMessage(sanitizer, emoji), emoji);
}

TEST(TelemetrySanitizer, BudgetHalvesTheLargestContextValueFirst) {
    TelemetryEvent event = eventWithMessage("short");
    EXPECT_EQ(TelemetrySanitizer::fittedToSingleEventBudget(event, 1000), event);

    event.context.insert("blob", QString(20000, QLatin1Char('a')));
    const TelemetryEvent fitted = TelemetrySanitizer::fittedToSingleEventBudget(event, 1000);
    EXPECT_LE(TelemetryJson::encodedSize(fitted), 1000);
    EXPECT_TRUE(fitted.context.value("blob").endsWith(suffix));
    EXPECT_EQ(fitted.message, "short");
}

TEST(TelemetrySanitizer, BudgetDropsLargestEntriesBeforeTouchingTheMessage) {
    TelemetryEvent event = eventWithMessage(QString(300, QLatin1Char('m')));
    for (int i = 0; i < 200; ++i)
        event.context.insert(QStringLiteral("key%1").arg(i), QString(10 + i % 7, QLatin1Char('v')));
    // Within reach of the 64 passes, one entry each.
    const qsizetype budget = TelemetryJson::encodedSize(event) - 800;
    const TelemetryEvent fitted = TelemetrySanitizer::fittedToSingleEventBudget(event, budget);
    EXPECT_LE(TelemetryJson::encodedSize(fitted), budget);
    EXPECT_FALSE(fitted.context.isEmpty());
    EXPECT_EQ(fitted.message, event.message);
    // The largest entries went first.
    qsizetype largestKept = 0;
    qsizetype smallestRemoved = 1000;
    for (auto it = event.context.begin(); it != event.context.end(); ++it) {
        const qsizetype size = it.key().size() + it.value().size();
        if (fitted.context.contains(it.key()))
            largestKept = std::max(largestKept, size);
        else
            smallestRemoved = std::min(smallestRemoved, size);
    }
    EXPECT_LE(largestKept, smallestRemoved);
}

TEST(TelemetrySanitizer, HalvingNeverSplitsACharacter) {
    TelemetryEvent event = eventWithMessage("m");
    event.context.insert("text", QString::fromUtf8("é").repeated(301)); // 602 bytes
    const TelemetryEvent fitted = TelemetrySanitizer::fittedToSingleEventBudget(
        event, TelemetryJson::encodedSize(event) - 10);
    const QString halved = fitted.context.value("text");
    EXPECT_EQ(halved, QString::fromUtf8("é").repeated(150) + QChar(0xFFFD) + suffix);
}

TEST(TelemetrySanitizer, LastResortWhenNothingCanShrink) {
    TelemetryEvent event = eventWithMessage("message");
    event.eventType = QString(2000, QLatin1Char('t'));
    event.context.insert("k", "v");
    event.technicalDetail = "detail";
    const TelemetryEvent fitted = TelemetrySanitizer::fittedToSingleEventBudget(event, 500);
    EXPECT_TRUE(fitted.context.isEmpty());
    EXPECT_FALSE(fitted.technicalDetail.has_value());
    EXPECT_EQ(fitted.message, "message" + suffix);
    EXPECT_EQ(fitted.eventType, event.eventType);
    EXPECT_GT(TelemetryJson::encodedSize(fitted), 500);
}
