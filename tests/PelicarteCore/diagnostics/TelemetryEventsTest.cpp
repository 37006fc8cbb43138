#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TelemetryEvents, CompactJSONSortsKeysAndEscapesOnlyWhatJSONNeeds) {
    EXPECT_EQ(TelemetryEvents::compactJSON({}), "{}");
    EXPECT_EQ(TelemetryEvents::compactJSON({{"b", "2"}, {"a", "1"}}), R"({"a":"1","b":"2"})");

    const QString tricky = QString::fromUtf8("q\"b\\n\ne\x1b/\x7f é 🐦\t\r");
    const QString text = TelemetryEvents::compactJSON({{"k", tricky}});
    EXPECT_EQ(text, QString::fromUtf8("{\"k\":\"q\\\"b\\\\n\\ne\\u001b/\x7f é 🐦\\t\\r\"}"));
    // Any conforming parser reads it back to the same map.
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(parsed.value("k").toString(), tricky);
}

TEST(TelemetryEvents, LineAndEmit) {
    EXPECT_EQ(TelemetryEvents::line(FleetEventType::autoResumeOutcome, "auto-resume", {}),
              "PLT-EVENT|auto_resume_outcome|auto-resume|{}");

    DiagnosticLog log(10, std::nullopt, 1);
    TelemetryEvents::emitLine(FleetEventType::rosterStale, "status-poll", {{"misses", "3"}}, log);
    const auto entries = log.snapshot();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].level, DiagnosticEntry::Level::warning);
    EXPECT_EQ(entries[0].category, "status-poll");
    EXPECT_EQ(entries[0].message, R"(PLT-EVENT|roster_stale|status-poll|{"misses":"3"})");
}
