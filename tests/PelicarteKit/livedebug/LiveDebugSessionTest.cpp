#include "PelicarteKit/livedebug/views/LiveDebugSession.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/services/LiveDebugResponse.h"
#include "support/FollowedClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::FollowedClock;

namespace live_debug_session_test {

// A transport that records what the session does with it and lets a test play the relay.
struct RecordingTransport final : LiveDebugTransport {
    void connect(DataHandler data, CloseHandler close) override {
        onData = std::move(data);
        onClose = std::move(close);
    }
    void send(const QByteArray& bytes) override { sent.append(bytes); }
    void close() override { ++closes; }

    DataHandler onData;
    CloseHandler onClose;
    QList<QByteArray> sent;
    int closes = 0;
};

struct EmptySnapshots final : LiveDebugSnapshotting {
    AppStateSnapshot liveDebugSnapshot() const override { return {}; }
};

struct Made {
    QUrl url;
    QString token;
    std::shared_ptr<RecordingTransport> transport;
};

// Hands out recording transports and keeps each with the address and token it was made for.
class RecordingTransports final : public LiveDebugTransportMaking {
public:
    explicit RecordingTransports(QList<Made>& made) : m_made(made) {}
    std::shared_ptr<LiveDebugTransport> makeTransport(const QUrl& url,
                                                      const QString& token) override {
        m_made.append({url, token, std::make_shared<RecordingTransport>()});
        return m_made.last().transport;
    }

private:
    QList<Made>& m_made;
};

class SessionRig {
public:
    explicit SessionRig(std::chrono::milliseconds ttl = 1800s,
                        QString relay = QStringLiteral("wss://relay.example/api/live-debug/device"))
        : session({.sessionTTL = ttl,
                   .snapshots = std::make_shared<EmptySnapshots>(),
                   .onMutationProposal =
                       [this](const LiveDebugMutationProposal& p) { proposals.append(p); }},
                  {.relayAddress = std::move(relay),
                   .transports = std::make_shared<RecordingTransports>(made),
                   .clock = clock,
                   .log = &log,
                   .countdownInterval = 10ms}) {}

    RecordingTransport& transport() { return *made.last().transport; }
    QStringList lines() const {
        QStringList all;
        for (const DiagnosticEntry& entry : log.snapshot())
            all.append(entry.message);
        return all;
    }
    // A frame of this session, changed by the caller.
    QByteArray frame(QJsonObject members) const {
        if (!members.contains(QStringLiteral("v")))
            members.insert(QStringLiteral("v"), 1);
        if (!members.contains(QStringLiteral("session")))
            members.insert(QStringLiteral("session"), session.sessionId());
        return QJsonDocument(members).toJson(QJsonDocument::Compact);
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const FollowedClock clock{now};
    DiagnosticLog log{100, std::nullopt, 1};
    QList<LiveDebugMutationProposal> proposals;
    QList<Made> made;
    LiveDebugSession session;
};

const QRegularExpression tokenShape(QStringLiteral("^[A-Za-z0-9_-]{32}$"));

TEST(LiveDebugSession, AStartPublishesFreshIdentifiersAndConnectsWithThemInOrder) {
    SessionRig rig;
    rig.session.start(QStringLiteral("cookie-1"));
    ASSERT_TRUE(rig.session.isActive().get());
    EXPECT_EQ(rig.session.secondsRemaining().get(), 1800);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$"))
                    .match(rig.session.pairingCode().get())
                    .hasMatch());
    EXPECT_TRUE(tokenShape.match(rig.session.sessionId()).hasMatch());
    ASSERT_EQ(rig.made.size(), 1);
    EXPECT_EQ(rig.made[0].token, QStringLiteral("cookie-1"));
    const auto items = QUrlQuery(rig.made[0].url).queryItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("session"), rig.session.sessionId()));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("pairing"), rig.session.pairingCode().get()));
    EXPECT_EQ(items[2].first, QStringLiteral("device_token"));
    EXPECT_TRUE(tokenShape.match(items[2].second).hasMatch());
    EXPECT_NE(items[2].second, rig.session.sessionId());
    EXPECT_EQ(rig.lines(), QStringList{"live debug started (auto-stops in 30 minutes)"});
}

TEST(LiveDebugSession, ALifetimeOfNinetySecondsCountsWholeMinutes) {
    SessionRig rig(90s);
    rig.session.start(QStringLiteral("cookie"));
    EXPECT_EQ(rig.session.secondsRemaining().get(), 90);
    EXPECT_EQ(rig.lines(), QStringList{"live debug started (auto-stops in 1 minutes)"});
}

TEST(LiveDebugSession, OnlySecureRelayAddressesOrPlainOnesToThisComputerAreUsed) {
    const struct {
        const char* address;
        bool usable;
    } cases[] = {
        {"wss://relay.example/api/live-debug/device?old=1", true},
        {"ws://127.0.0.1:9/api/live-debug/device", true},
        {"ws://localhost:9/api/live-debug/device", true},
        {"ws://relay.example/api/live-debug/device", false},
        {"https://relay.example/api/live-debug/device", false},
        {"wss://user:secret@relay.example/api/live-debug/device", false},
        {"wss:///no-host", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        SessionRig rig(1800s, QString::fromUtf8(c.address));
        rig.session.start(QStringLiteral("cookie"));
        EXPECT_EQ(rig.session.isActive().get(), c.usable);
        EXPECT_EQ(rig.made.size(), c.usable ? 1 : 0);
        if (!c.usable) {
            EXPECT_EQ(rig.lines(),
                      QStringList{"could not build relay URL; live debug not started"});
            EXPECT_TRUE(rig.session.pairingCode().get().isEmpty());
            EXPECT_TRUE(rig.session.sessionId().isEmpty());
        } else {
            EXPECT_EQ(QUrlQuery(rig.made[0].url).queryItems().size(), 3);
        }
    }
}

TEST(LiveDebugSession, AnswersOnlyRequestsOfThisSessionAndHandsOnItsProposals) {
    const auto request = [](const char* query) {
        return QJsonObject{{"id", "r1"}, {"query", query}};
    };
    QJsonObject proposal{{"type", "mutation_proposal"},
                         {"id", "m1"},
                         {"kind", "setServerPort"},
                         {"serverId", "s"},
                         {"intValue", 2222}};
    QJsonObject incomplete = proposal;
    incomplete.remove(QStringLiteral("serverId"));
    QJsonObject otherType = request("ping");
    otherType.insert(QStringLiteral("type"), QStringLiteral("hello"));
    QJsonObject otherSession = request("ping");
    otherSession.insert(QStringLiteral("session"), QStringLiteral("someone-else"));
    QJsonObject otherVersion = request("ping");
    otherVersion.insert(QStringLiteral("v"), 2);
    QJsonObject foreignProposal = proposal;
    foreignProposal.insert(QStringLiteral("session"), QStringLiteral("someone-else"));

    const struct {
        const char* name;
        std::optional<QJsonObject> members; // none: bytes that are no JSON at all
        int responses;
        int proposals;
    } cases[] = {
        {"a known query", request("get_status"), 1, 0},
        {"another type with a request", otherType, 1, 0},
        {"an unknown query", request("bogus"), 1, 0},
        {"not JSON", std::nullopt, 0, 0},
        {"another session's request", otherSession, 0, 0},
        {"another protocol version", otherVersion, 0, 0},
        {"a proposal", proposal, 0, 1},
        {"a proposal missing a member", incomplete, 0, 0},
        {"another session's proposal", foreignProposal, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        rig.session.start(QStringLiteral("cookie"));
        rig.transport().onData(c.members ? rig.frame(*c.members) : QByteArray("{not json"));
        EXPECT_EQ(rig.transport().sent.size(), c.responses);
        EXPECT_EQ(rig.proposals.size(), c.proposals);
    }

    SessionRig rig;
    rig.session.start(QStringLiteral("cookie"));
    rig.transport().onData(rig.frame(request("bogus")));
    ASSERT_EQ(rig.transport().sent.size(), 1);
    const auto answer =
        LiveDebugResponse::fromJson(QJsonDocument::fromJson(rig.transport().sent[0]).object());
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, QStringLiteral("unsupported query"));
    EXPECT_EQ(answer.session, rig.session.sessionId());
}

TEST(LiveDebugSession, StartingAgainStopsTheFirstAndIgnoresItsLateCallbacks) {
    SessionRig rig;
    rig.session.start(QStringLiteral("cookie"));
    const QString firstId = rig.session.sessionId();
    const QByteArray oldFrame = rig.frame({{"id", "r"}, {"query", "ping"}});
    rig.session.start(QStringLiteral("cookie"));
    ASSERT_EQ(rig.made.size(), 2);
    EXPECT_EQ(rig.made[0].transport->closes, 1);
    EXPECT_NE(rig.session.sessionId(), firstId);
    EXPECT_EQ(rig.lines(),
              (QStringList{"live debug started (auto-stops in 30 minutes)", "live debug stopped",
                           "live debug started (auto-stops in 30 minutes)"}));

    rig.made[0].transport->onData(oldFrame);
    rig.made[0].transport->onClose();
    EXPECT_TRUE(rig.session.isActive().get());
    EXPECT_TRUE(rig.made[0].transport->sent.isEmpty());
    EXPECT_TRUE(rig.made[1].transport->sent.isEmpty());
}

TEST(LiveDebugSession, StopClosesOnceAndLeavesNothingToSendTo) {
    SessionRig rig;
    rig.session.stop();
    EXPECT_TRUE(rig.lines().isEmpty());
    rig.session.start(QStringLiteral("cookie"));
    rig.session.stop();
    rig.session.stop();
    EXPECT_EQ(rig.transport().closes, 1);
    EXPECT_EQ(rig.lines().last(), QStringLiteral("live debug stopped"));
    EXPECT_EQ(rig.lines().size(), 2);
    LiveDebugMutationProposal proposal;
    proposal.id = QStringLiteral("m");
    rig.session.sendMutationOutcome(LiveDebugMutationOutcome::busy(proposal));
    EXPECT_TRUE(rig.transport().sent.isEmpty());
}

TEST(LiveDebugSession, ALostLinkEndsTheSessionAndClearsEverything) {
    SessionRig rig;
    rig.session.start(QStringLiteral("cookie"));
    rig.transport().onClose();
    EXPECT_FALSE(rig.session.isActive().get());
    EXPECT_EQ(rig.session.secondsRemaining().get(), 0);
    EXPECT_TRUE(rig.session.pairingCode().get().isEmpty());
    EXPECT_TRUE(rig.session.sessionId().isEmpty());
    EXPECT_EQ(rig.transport().closes, 0);
    const QList<DiagnosticEntry> entries = rig.log.snapshot();
    EXPECT_EQ(entries.last().message, "live debug connection ended; start again to reopen");
    EXPECT_EQ(entries.last().level, DiagnosticEntry::Level::warning);
}

TEST(LiveDebugSession, TheCountdownNeverGoesNegativeAndTheTimeLimitStopsTheSession) {
    SessionRig rig(300ms);
    rig.session.start(QStringLiteral("cookie"));
    EXPECT_EQ(rig.session.secondsRemaining().get(), 1);
    // The clock is past the end before the expiry timer has fired.
    rig.now = rig.now.addSecs(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.session.secondsRemaining().get() == 0; }, 250));
    EXPECT_TRUE(rig.session.isActive().get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.session.isActive().get(); }, 2000));
    EXPECT_EQ(rig.transport().closes, 1);
    EXPECT_EQ(rig.lines().last(), QStringLiteral("live debug auto-stopped after time limit"));
}

TEST(LiveDebugSession, RandomTokensAreUrlSafeBase64WithoutPadding) {
    EXPECT_EQ(LiveDebugSession::randomToken(0), QString());
    EXPECT_TRUE(tokenShape.match(LiveDebugSession::randomToken(24)).hasMatch());
    EXPECT_EQ(LiveDebugSession::randomToken(1).size(), 2);
    EXPECT_NE(LiveDebugSession::randomToken(24), LiveDebugSession::randomToken(24));
}

} // namespace live_debug_session_test
