// The model, a real session and transport, and the relay fake, end to end.
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/livedebug/views/LiveDebugRelaySessions.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/model/Server.h"

#include "fakes/FakeLiveDebugRelay.h"
#include "support/RunTask.h"
#include "support/model/AppModelFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FakeLiveDebugRelay;
using pelicarte::testing::logMessages;
using pelicarte::testing::runTask;

namespace live_debug_relay_test {

class LiveDebugRelay : public ::testing::Test {
protected:
    LiveDebugRelay() {
        LiveDebugSession::Environment environment;
        environment.relayAddress = relay.url().toString();
        environment.clock = fixture.nowClock;
        environment.log = &fixture.log;
        fixture.dependencies.liveDebugSessionFactory =
            std::make_shared<LiveDebugRelaySessions>(std::move(environment));
        fixture.ownerAuthorization = [this](QString) -> QCoro::Task<bool> {
            co_return ownerConfirms;
        };
        fixture.make();
        server = pelicarte::testing::namedServer(QStringLiteral("Alpha"));
        fixture.savedServersService().addServer(server);
        fixture.gateway.signIn(QStringLiteral("key"), QStringLiteral("cookie-value"));
    }

    void startAndLink() {
        ASSERT_EQ(runTask(fixture.liveDebugSupport().startLiveDebug()),
                  LiveDebugSupport::LiveDebugStartOutcome::started);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !relay.connections().isEmpty() && relay.last().socket &&
                   relay.last().socket->state() == QAbstractSocket::ConnectedState;
        }));
    }
    QString sessionId() const { return fixture.liveDebugSupport().liveDebug().sessionId(); }
    // Sends a frame of this session and waits for the count of frames the relay received.
    QJsonObject exchange(QJsonObject frame, qsizetype expectFrames) {
        frame.insert(QStringLiteral("v"), 1);
        frame.insert(QStringLiteral("session"), sessionId());
        relay.sendText(QJsonDocument(frame).toJson(QJsonDocument::Compact));
        return awaitFrame(expectFrames);
    }
    QJsonObject awaitFrame(qsizetype expectFrames) {
        if (expectFrames == 0)
            return {};
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return relay.last().frames.size() >= expectFrames; }, 3000));
        if (relay.last().frames.size() < expectFrames)
            return {};
        return QJsonDocument::fromJson(relay.last().frames.at(expectFrames - 1).bytes).object();
    }
    QJsonObject portProposal(const QString& id, int port) const {
        return {{"type", "mutation_proposal"},
                {"id", id},
                {"kind", "setServerPort"},
                {"serverId", server.id.toString(QUuid::WithoutBraces)},
                {"intValue", port}};
    }

    FakeLiveDebugRelay relay;
    pelicarte::testing::AppModelFixture fixture;
    Server server;
    bool ownerConfirms = true;
};

TEST_F(LiveDebugRelay, TheUpgradeCarriesTheSessionAndTheIdentityCookie) {
    startAndLink();
    const FakeLiveDebugRelay::Connection& link = relay.last();
    EXPECT_EQ(link.path, "/api/live-debug/device");
    ASSERT_EQ(link.query.size(), 3);
    EXPECT_EQ(link.query[0], qMakePair(QStringLiteral("session"), sessionId()));
    EXPECT_EQ(link.query[1], qMakePair(QStringLiteral("pairing"),
                                       fixture.liveDebugSupport().liveDebug().pairingCode().get()));
    EXPECT_EQ(link.query[2].first, "device_token");
    EXPECT_EQ(link.header("X-Session-Token"), QByteArray("cookie-value"));
    EXPECT_EQ(link.header("Cookie"), QByteArray("norvanta_session=cookie-value"));
    EXPECT_EQ(fixture.liveDebugSupport().liveDebug().secondsRemaining().get(), 1800);
    const QStringList lines = logMessages(fixture.log, QStringLiteral("live-debug"));
    EXPECT_EQ(lines, QStringList{"live debug started (auto-stops in 30 minutes)"});
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("cookie-value")));
}

TEST_F(LiveDebugRelay, QueriesGetOneAnswerEachAndNonsenseGetsNone) {
    startAndLink();
    const QJsonObject status = exchange({{"id", "q1"}, {"query", "get_status"}}, 1);
    EXPECT_EQ(status.value("id"), "q1");
    EXPECT_EQ(status.value("ok"), true);
    relay.sendText("not json at all");
    const QJsonObject bogus = exchange({{"id", "q2"}, {"query", "bogus"}}, 2);
    EXPECT_EQ(bogus.value("ok"), false);
    EXPECT_EQ(bogus.value("error"), "unsupported query");
    QTest::qWait(50);
    EXPECT_EQ(relay.last().frames.size(), 2);
}

TEST_F(LiveDebugRelay, AProposalIsAppliedOnlyAfterApprovalAndEveryOutcomeReachesSupport) {
    startAndLink();
    const auto& pending = fixture.liveDebugSupport().pendingLiveDebugMutation();
    relay.sendText(QJsonDocument([&] {
                       QJsonObject p = portProposal("m1", 2222);
                       p.insert("v", 1);
                       p.insert("session", sessionId());
                       return p;
                   }())
                       .toJson(QJsonDocument::Compact));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.get().has_value(); }));

    const QJsonObject busy = exchange(portProposal("m2", 2200), 1);
    EXPECT_EQ(busy.value("state"), "busy");
    EXPECT_EQ(busy.value("detail"), "another change is already awaiting approval");

    // A cancelled prompt sends nothing and changes nothing.
    ownerConfirms = false;
    runTask(fixture.liveDebugSupport().approvePendingLiveDebugMutation());
    ownerConfirms = true;
    runTask(fixture.liveDebugSupport().approvePendingLiveDebugMutation());
    const QJsonObject applied = awaitFrame(2);
    EXPECT_EQ(applied.value("state"), "applied");
    EXPECT_EQ(applied.value("id"), "m1");
    EXPECT_EQ(applied.value("before"), "22");
    EXPECT_EQ(applied.value("after"), "2222");
    EXPECT_EQ(fixture.servers->loadAll().value(0).port, 2222);
    EXPECT_EQ(fixture.servers->loadAll().value(0).hostname, server.hostname);
    EXPECT_TRUE(
        logMessages(fixture.log, "live-debug").last().startsWith("applied support change: "));

    exchange(portProposal("m3", 2022), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.get().has_value(); }));
    fixture.liveDebugSupport().denyPendingLiveDebugMutation();
    const QJsonObject denied = awaitFrame(3);
    EXPECT_EQ(denied.value("state"), "denied");
    EXPECT_TRUE(
        logMessages(fixture.log, "live-debug").last().startsWith("declined support change: "));

    exchange(portProposal("m4", 2023), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.get().has_value(); }));
    fixture.savedServersService().deleteServer(server.id);
    runTask(fixture.liveDebugSupport().approvePendingLiveDebugMutation());
    const QJsonObject expired = awaitFrame(4);
    EXPECT_EQ(expired.value("state"), "expired");
    EXPECT_EQ(expired.value("detail"), "the server no longer exists");
}

TEST_F(LiveDebugRelay, ADroppedRelayEndsTheSessionAndDropsTheWaitingChange) {
    startAndLink();
    exchange(portProposal("m1", 2222), 0);
    const auto& pending = fixture.liveDebugSupport().pendingLiveDebugMutation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.get().has_value(); }));
    relay.drop();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !fixture.liveDebugSupport().liveDebug().isActive().get(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.get().has_value(); }));
    EXPECT_EQ(logMessages(fixture.log, "live-debug").last(),
              "live debug connection ended; start again to reopen");
    runTask(fixture.liveDebugSupport().approvePendingLiveDebugMutation());
    EXPECT_TRUE(relay.last().frames.isEmpty());
    EXPECT_EQ(fixture.servers->loadAll().value(0).port, 22);
}

TEST_F(LiveDebugRelay, StopClosesTheLinkAsGoingAway) {
    startAndLink();
    fixture.liveDebugSupport().stopLiveDebug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.last().closeCode.has_value(); }));
    EXPECT_EQ(relay.last().closeCode, int(QWebSocketProtocol::CloseCodeGoingAway));
    EXPECT_EQ(logMessages(fixture.log, "live-debug").last(), "live debug stopped");
    EXPECT_FALSE(fixture.liveDebugSupport().liveDebugStartedAt());
}

} // namespace live_debug_relay_test
