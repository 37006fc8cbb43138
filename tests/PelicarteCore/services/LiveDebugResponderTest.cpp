#include "PelicarteCore/services/LiveDebugResponder.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

LiveDebugRequest request(const QString& query, std::optional<qint64> maxBytes = std::nullopt,
                         bool withArgs = true) {
    return {7, "sess", "req-1", query,
            withArgs ? std::optional(LiveDebugArgs{maxBytes}) : std::nullopt};
}

QString text(const LiveDebugResponse& response) {
    return response.result->as<LiveDebugResult::Text>()->text;
}

} // namespace

TEST(LiveDebugResponder, UnknownQueryIsAnsweredWithAnErrorAndNoResult) {
    const auto response = LiveDebugResponder::respond(request("PING"), {});
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.query, "PING");
    EXPECT_EQ(response.error, QString("unsupported query"));
    EXPECT_FALSE(response.result);
    EXPECT_FALSE(response.toJson().contains("result"));
    EXPECT_EQ(response.v, 1);
}

TEST(LiveDebugResponder, PingStatusAndFingerprint) {
    AppStateSnapshot snapshot;
    snapshot.uptimeSeconds = -5;
    snapshot.appVersion = "1.2";
    auto response = LiveDebugResponder::respond(request("ping"), snapshot);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.v, 1);
    EXPECT_EQ(response.session, "sess");
    EXPECT_EQ(response.id, "req-1");
    EXPECT_EQ(response.result->as<LiveDebugResult::Pong>()->uptimeSeconds, 0);

    const auto status =
        *LiveDebugResponder::respond(request("get_status"), snapshot).result->as<LiveDebugStatus>();
    EXPECT_EQ(status.serverCount, 0);
    EXPECT_EQ(status.sessionCount, 0);
    EXPECT_FALSE(status.hasDeviceKey);
    EXPECT_EQ(status.appVersion, "1.2");

    response = LiveDebugResponder::respond(request("get_device_fingerprint"), snapshot);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.result->toJson(), QJsonObject({{"kind", "deviceFingerprint"}}));
}

TEST(LiveDebugResponder, RecentLogBudgetIsClampedAndCountsTheScrubbedText) {
    AppStateSnapshot snapshot;
    const QString line = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO\n");
    for (int i = 0; i < 300; ++i)
        snapshot.logText += line; // 15 600 bytes
    const auto size = [](const QString& s) { return s.toUtf8().size(); };
    const struct {
        std::optional<qint64> maxBytes;
        bool withArgs;
        qsizetype expectedMax;
    } cases[] = {{0, true, 1},
                 {-20, true, 1},
                 {100000, true, 9000},
                 {std::nullopt, false, 9000},
                 {std::nullopt, true, 9000},
                 {4000, true, 4000}};
    for (const auto& c : cases) {
        const QString answer = text(LiveDebugResponder::respond(
            request("get_recent_log", c.maxBytes, c.withArgs), snapshot));
        EXPECT_LE(size(answer), c.expectedMax);
        EXPECT_GT(size(answer), c.expectedMax - qsizetype(line.size()) - 1);
    }

    snapshot.logText = QStringLiteral("x\u00e9"); // the last byte belongs to a two-byte character
    EXPECT_EQ(text(LiveDebugResponder::respond(request("get_recent_log", 0), snapshot)), "");
    snapshot.logText = QString(500, u'a');
    EXPECT_EQ(text(LiveDebugResponder::respond(request("get_recent_log", 4000), snapshot)),
              snapshot.logText);

    snapshot.logText = QStringLiteral("connect\npassword=hunter2-very-long-secret-value\nend");
    const QString scrubbed = text(LiveDebugResponder::respond(request("get_recent_log"), snapshot));
    EXPECT_FALSE(scrubbed.contains("hunter2"));
    EXPECT_TRUE(scrubbed.contains("[REDACTED]"));
    // A budget that holds the scrubbed text whole is not cut, however long the secret was.
    EXPECT_EQ(
        text(LiveDebugResponder::respond(request("get_recent_log", size(scrubbed)), snapshot)),
        scrubbed);
}

TEST(LiveDebugResponder, DiagnosticsBundleIgnoresTheBudget) {
    AppStateSnapshot snapshot;
    snapshot.diagnosticsBundleText = QString(2000, u'r');
    EXPECT_EQ(text(LiveDebugResponder::respond(request("get_diagnostics_bundle", 10), snapshot)),
              snapshot.diagnosticsBundleText);
}

TEST(LiveDebugResponder, ServersAndSessionsKeepOrderAndWriteUtcTimes) {
    const pelicarte::testing::ScopedTimeZone zone("Asia/Tokyo");
    AppStateSnapshot snapshot;
    const QDateTime local(QDate(2025, 6, 1), QTime(23, 3, 27), Qt::LocalTime);
    snapshot.servers = {
        {QUuid("{0c1f0000-0000-4000-8000-00000000000b}"), "zeta", "z.example", 2222, "ops",
         "password", false, local},
        {QUuid("{0c1f0000-0000-4000-8000-00000000000a}"), "alpha", "a.example", 22, "root",
         "device key", true, std::nullopt},
    };
    snapshot.sessions = {{"zeta", "b", "agentBusy", std::nullopt, 1},
                         {"(unknown server)", "a", std::nullopt, "/w", 0}};
    const auto servers = LiveDebugResponder::respond(request("get_servers_redacted"), snapshot)
                             .result->as<LiveDebugResult::Servers>()
                             ->servers;
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].id, "0C1F0000-0000-4000-8000-00000000000B");
    EXPECT_EQ(servers[0].lastConnectedAt, QString("2025-06-01T14:03:27Z"));
    EXPECT_EQ(servers[1].displayName, "alpha");
    EXPECT_FALSE(servers[1].toJson().contains("lastConnectedAt"));

    const auto rows = LiveDebugResponder::respond(request("get_session_states"), snapshot)
                          .result->as<LiveDebugResult::Sessions>()
                          ->sessions;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].sessionName, "b");
    EXPECT_EQ(rows[0].status, QString("agentBusy"));
    EXPECT_EQ(rows[1].workingDirectory, QString("/w"));
}
