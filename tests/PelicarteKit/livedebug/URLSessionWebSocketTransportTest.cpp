#include "PelicarteKit/livedebug/views/URLSessionWebSocketTransport.h"

#include "PelicarteCore/services/LiveDebugFramePeek.h"

#include "fakes/FakeLiveDebugRelay.h"
#include "support/SelfSignedCertificate.h"

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FakeLiveDebugRelay;

namespace url_session_web_socket_transport_test {

// A transport to the relay with everything it hands its owner recorded.
struct TransportRig {
    explicit TransportRig(const QUrl& url, int handshakeLimitMs = 60000) {
        QNetworkRequest request(url);
        request.setTransferTimeout(handshakeLimitMs);
        request.setRawHeader("X-Session-Token", "token-1");
        transport = std::make_unique<URLSessionWebSocketTransport>(request);
    }
    void connect() {
        transport->connect([this](const QByteArray& bytes) { received.append(bytes); },
                           [this] { ++closes; });
    }

    std::unique_ptr<URLSessionWebSocketTransport> transport;
    QList<QByteArray> received;
    int closes = 0;
};

bool waitForLink(FakeLiveDebugRelay& relay, qsizetype count = 1) {
    return QTest::qWaitFor([&] {
        return relay.connections().size() >= count && relay.connections().last().socket &&
               relay.connections().last().socket->state() == QAbstractSocket::ConnectedState;
    });
}

// The secure relay trusts its test certificate for the life of the test.
class SecureRelay : public ::testing::Test {
protected:
    void SetUp() override {
        const auto made = pelicarte::testing::SelfSignedCertificate::forAddress("127.0.0.1");
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        relay = std::make_unique<FakeLiveDebugRelay>(made.certificate, made.key);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    std::unique_ptr<FakeLiveDebugRelay> relay;

private:
    QSslConfiguration m_saved;
};

TEST_F(SecureRelay, DeliversTextAsUtf8AndBinaryUnchangedInOrderAndSendsBinary) {
    TransportRig rig(relay->url());
    rig.connect();
    // Sent before the handshake ends: held and sent once the link is up.
    rig.transport->send("{\"early\":true}");
    ASSERT_TRUE(waitForLink(*relay));
    EXPECT_EQ(relay->last().header("X-Session-Token"), QByteArray("token-1"));

    relay->sendText(QStringLiteral("{\"query\":\"caf\u00e9\"}").toUtf8());
    relay->sendBinary(QByteArray("\x00\xff", 2));
    relay->sendText("third");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.received.size() == 3; }));
    EXPECT_EQ(rig.received, (QList<QByteArray>{QStringLiteral("{\"query\":\"caf\u00e9\"}").toUtf8(),
                                               QByteArray("\x00\xff", 2), "third"}));

    rig.transport->send("{\"ok\":true}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay->last().frames.size() == 2; }));
    for (const FakeLiveDebugRelay::Frame& frame : relay->last().frames)
        EXPECT_TRUE(frame.isBinary);
    EXPECT_EQ(relay->last().frames[0].bytes, "{\"early\":true}");
    EXPECT_EQ(relay->last().frames[1].bytes, "{\"ok\":true}");
    EXPECT_EQ(rig.closes, 0);
}

// Larger than the session ever reads: the link ends instead of holding the message whole.
TEST_F(SecureRelay, AMessageOverTheCapEndsTheLinkUndelivered) {
    TransportRig rig(relay->url());
    rig.connect();
    ASSERT_TRUE(waitForLink(*relay));
    relay->sendText(QByteArray(LiveDebugFramePeek::maxFrameBytes + 1, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.closes == 1; }));
    EXPECT_TRUE(rig.received.isEmpty());
}

TEST(URLSessionWebSocketTransport, OwnersCloseIsGoingAwayAndSilencesTheLink) {
    FakeLiveDebugRelay relay;
    TransportRig rig(relay.url());
    rig.connect();
    ASSERT_TRUE(waitForLink(relay));
    relay.sendText("in flight");
    rig.transport->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.last().closeCode.has_value(); }));
    EXPECT_EQ(relay.last().closeCode, int(QWebSocketProtocol::CloseCodeGoingAway));
    QTest::qWait(50);
    EXPECT_TRUE(rig.received.isEmpty());
    EXPECT_EQ(rig.closes, 0);
    rig.transport->send("after close");
    QTest::qWait(50);
    EXPECT_TRUE(relay.last().frames.isEmpty());
}

TEST(URLSessionWebSocketTransport, ALostLinkIsReportedOnceAndLaterSendsAreDropped) {
    FakeLiveDebugRelay relay;
    TransportRig rig(relay.url());
    rig.connect();
    ASSERT_TRUE(waitForLink(relay));
    relay.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.closes > 0; }));
    rig.transport->send("after loss");
    QTest::qWait(100);
    EXPECT_EQ(rig.closes, 1);
}

TEST(URLSessionWebSocketTransport, AHandshakeThatNeverEndsIsALostLink) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TransportRig rig(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/api/live-debug/device").arg(silent.serverPort())),
        200);
    rig.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.closes > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(rig.closes, 1);
}

} // namespace url_session_web_socket_transport_test
