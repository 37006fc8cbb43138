/*
 * Accepts WebSocket connections and keeps a record for each, with its upgrade path, headers and
 * received frames. Records are only appended, so they outlast their sockets and a test can compare
 * the connections before and after a reconnect. The sending and closing methods act on the latest
 * connection, so one must have been accepted before they are called.
 */
#include "fakes/FakeSpeechStream.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace pelicarte::testing {

FakeSpeechStream::FakeSpeechStream(QObject* parent)
    : QObject(parent),
      server_(QStringLiteral("FakeSpeechStream"), QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    // Kept because the server has no port once closed, and resumeListening must come back on the
    // one that url already gave out.
    port_ = server_.serverPort();
    connect(&server_, &QWebSocketServer::newConnection, this, &FakeSpeechStream::accept);
}

QUrl FakeSpeechStream::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/dictation/stream").arg(port_));
}

void FakeSpeechStream::accept() {
    while (QWebSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        Connection connection;
        connection.socket = socket;
        connection.path = socket->requestUrl().path();
        const QNetworkRequest request = socket->request();
        for (const QByteArray& name : request.rawHeaderList())
            connection.headers.append({name, request.rawHeader(name)});
        // The handlers hold an index, not a reference: a later append may move the records in
        // memory, while an index stays right because none is removed.
        const qsizetype index = connections_.size();
        connections_.append(connection);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, index](const QByteArray& b) {
                    connections_[index].frames.append({true, b});
                    emit frameReceived();
                });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString& t) {
            connections_[index].frames.append({false, t.toUtf8()});
            // Compared as exact text, so the same JSON with other spacing is recorded but gets no
            // replies. The replies go out before frameReceived is emitted.
            if (t == u"{\"type\":\"stop\"}") {
                for (const QByteArray& reply : repliesToStop)
                    connections_[index].socket->sendTextMessage(QString::fromUtf8(reply));
            }
            emit frameReceived();
        });
    }
}

void FakeSpeechStream::sendText(const QByteArray& text) {
    last().socket->sendTextMessage(QString::fromUtf8(text));
}

void FakeSpeechStream::sendBinary(const QByteArray& bytes) {
    last().socket->sendBinaryMessage(bytes);
}

// A flag left out omits its member from the message, which differs from sending false: with only
// isFinal set to false, the message has "is_final":false and no "speech_final".
void FakeSpeechStream::sendTranscript(const QString& text, std::optional<bool> isFinal,
                                      std::optional<bool> speechFinal) {
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("transcript")},
                        {QStringLiteral("text"), text}};
    if (isFinal)
        message.insert(QStringLiteral("is_final"), *isFinal);
    if (speechFinal)
        message.insert(QStringLiteral("speech_final"), *speechFinal);
    sendText(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void FakeSpeechStream::drop(QWebSocketProtocol::CloseCode code, const QString& reason) {
    last().socket->close(code, reason);
}

void FakeSpeechStream::abort() {
    // Ends the connection without a close frame, unlike drop, so the client sees a lost connection
    // and no code from the server.
    last().socket->abort();
}

void FakeSpeechStream::stopListening() {
    // Connections already accepted stay open; an outage that should cut them too needs drop or
    // abort as well.
    server_.close();
}

void FakeSpeechStream::resumeListening() {
    server_.listen(QHostAddress::LocalHost, port_);
}

std::optional<QByteArray> FakeSpeechStream::Connection::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        // HTTP header names ignore case. The first match wins if a name is repeated.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QByteArray FakeSpeechStream::Connection::binaryBytes() const {
    // Joins the binary frames in order of arrival, so the result does not depend on how the sender
    // cut its data.
    QByteArray all;
    for (const Frame& frame : frames) {
        if (frame.isBinary)
            all += frame.bytes;
    }
    return all;
}

int FakeSpeechStream::Connection::textFrames(const QByteArray& text) const {
    int count = 0;
    for (const Frame& frame : frames)
        count += !frame.isBinary && frame.bytes == text ? 1 : 0;
    return count;
}

} // namespace pelicarte::testing
