/*
 * Awaits network replies inside a coroutine and covers both ways the wait can end. Awaiting a
 * PendingReply gives true when the reply finished and can be read, and false when it was destroyed
 * first, for instance together with its manager. The caller has to look at that result before
 * touching the reply.
 */
#include "PelicarteCore/concurrency/PendingReply.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace pelicarte;

namespace {

// Awaits the reply and keeps whether it was there to read and what it read.
QCoro::Task<void> awaitReply(QNetworkReply* sent, std::optional<bool>* ended, QByteArray* body) {
    PendingReply reply(sent);
    *ended = co_await reply;
    // After false there is no reply object left to read from, so the body stays empty.
    if (**ended)
        *body = reply->readAll();
}

} // namespace

TEST(PendingReply, AFinishedReplyIsThereToRead) {
    QNetworkAccessManager network;
    std::optional<bool> ended;
    QByteArray body;
    // A data URL is answered by Qt itself, so this needs no server.
    auto waiting = awaitReply(network.get(QNetworkRequest(QUrl("data:,hello"))), &ended, &body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
    EXPECT_EQ(ended, true);
    EXPECT_EQ(body, "hello");
}

TEST(PendingReply, AManagerDestroyedUnderAWaitingRequestEndsItAfterTheDestructor) {
    // Accepts the connection and never answers, so the request stays open.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto closing = std::make_unique<QNetworkAccessManager>();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    std::optional<bool> ended;
    QByteArray body;
    auto waiting = awaitReply(closing->get(QNetworkRequest(url)), &ended, &body);
    // Waits for the connection so that the request is really under way when the manager goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
    // Destroying the manager also destroys the reply it owns. The waiting coroutine is resumed
    // later from the event loop, which is why the result has no value right after this line.
    closing.reset();
    EXPECT_FALSE(ended.has_value()) << "the coroutine does not run inside the manager's destructor";
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
    EXPECT_EQ(ended, false);
}
