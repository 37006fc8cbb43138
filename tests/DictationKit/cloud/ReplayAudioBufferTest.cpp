/*
 * Checks which audio is held back for replay after a reconnect, and how socket errors are put into
 * words. The buffer trims itself on append, measured from the time of the newest chunk; the last
 * argument says whether the connection is down and so selects the short or the long window.
 */
#include "DictationKit/cloud/ReplayAudioBuffer.h"
#include "DictationKit/cloud/SocketErrorText.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace dictation;
using pelicarte::testing::at;

TEST(ReplayAudioBuffer, KeepsTheLastMomentsWhileHealthy) {
    ReplayAudioBuffer buffer;
    for (int i = 0; i <= 50; ++i)
        buffer.append(QByteArray(1, char(i)), at(i * 0.1), false);
    // At 5.0 s the window reaches back to 3.5 s: chunks 35 to 50.
    EXPECT_EQ(buffer.frames.size(), 16);
    // A chunk exactly 1.5 s old is kept. The 35 older ones went without setting the flag, since
    // trimming while healthy is no loss.
    EXPECT_EQ(buffer.frames.first().at, at(3.5));
    EXPECT_FALSE(buffer.droppedDuringGap);
}

TEST(ReplayAudioBuffer, KeepsFiveMinutesOfAnOutageAndNotesTheLoss) {
    ReplayAudioBuffer buffer;
    for (int i = 0; i < 20; ++i)
        buffer.append(QByteArray(3200, 'a'), at(i * 0.1), false);
    // 4001 chunks from 2 s to 402 s; those from 102 s on stay, both ends included, hence 3001.
    for (int i = 0; i <= 4000; ++i)
        buffer.append(QByteArray(3200, 'b'), at(2 + i * 0.1), true);
    // The newest chunk is at 402 s; nothing older than 102 s is left.
    EXPECT_EQ(buffer.frames.first().at, at(102));
    EXPECT_EQ(buffer.frames.size(), 3001);
    EXPECT_TRUE(buffer.droppedDuringGap);

    ReplayAudioBuffer shortGap;
    shortGap.append("x", at(0), false);
    // The first chunk is 10 s old by now, far beyond the healthy window, but the outage keeps it.
    shortGap.append("y", at(10), true);
    EXPECT_EQ(shortGap.frames.size(), 2);
    EXPECT_FALSE(shortGap.droppedDuringGap);
}

TEST(SocketErrorText, QtErrorsGetTheWordsTheErrorRulesKnow) {
    struct Case {
        QAbstractSocket::SocketError error;
        QString qtText;
        QString text;
    };
    // The error code alone does not decide: ConnectionRefusedError appears twice, and only the
    // text with an HTTP status becomes a bad response. Errors without a rule keep Qt's text.
    const QList<Case> cases{
        {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection",
         "The network connection was lost."},
        {QAbstractSocket::NetworkError, "Connection reset by peer",
         "The network connection was lost."},
        {QAbstractSocket::SocketTimeoutError, "Socket operation timed out",
         "The request timed out."},
        {QAbstractSocket::ConnectionRefusedError,
         "QWebSocketPrivate::processHandshake: Unhandled http status code: 404 (Not Found).",
         "Bad response from the server."},
        {QAbstractSocket::ConnectionRefusedError, "Connection refused", "Connection refused"},
        {QAbstractSocket::HostNotFoundError, "Host not found", "Host not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(socketErrorText(c.error, c.qtText), c.text) << c.qtText.toStdString();
}
