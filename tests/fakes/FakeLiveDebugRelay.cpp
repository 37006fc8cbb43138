/*
 * Accepts WebSocket links and keeps a Connection record for each, filled by callbacks as frames
 * arrive and as the link ends. Records stay in the list after their link has closed, so tests can
 * still read them. Sending and dropping go to the most recent link, which means a device has to be
 * connected before those calls.
 */
#include "fakes/FakeLiveDebugRelay.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace pelicarte::testing {

FakeLiveDebugRelay::FakeLiveDebugRelay(QObject* parent)
    : QObject(parent),
      m_server(QStringLiteral("FakeLiveDebugRelay"), QWebSocketServer::NonSecureMode) {
    listen();
}

FakeLiveDebugRelay::FakeLiveDebugRelay(const QSslCertificate& certificate, const QSslKey& key,
                                       QObject* parent)
    : QObject(parent), m_server(QStringLiteral("FakeLiveDebugRelay"), QWebSocketServer::SecureMode),
      m_secure(true) {
    // Set before listen(), so the first handshake already finds the certificate; clients are not
    // asked for one.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    listen();
}

// The links close as their sockets go, after the records they would write to.
FakeLiveDebugRelay::~FakeLiveDebugRelay() {
    for (const Connection& connection : std::as_const(m_connections))
        if (connection.socket)
            disconnect(connection.socket, nullptr, this, nullptr);
}

void FakeLiveDebugRelay::listen() {
    // Port 0 lets the system choose a free port, which url() reads back. Connecting afterwards
    // loses nothing, since new connections are announced from the event loop.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, &FakeLiveDebugRelay::accept);
}

QUrl FakeLiveDebugRelay::url() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/api/live-debug/device")
                    .arg(m_secure ? QStringLiteral("wss") : QStringLiteral("ws"))
                    .arg(m_server.serverPort()));
}

void FakeLiveDebugRelay::accept() {
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        Connection connection;
        connection.socket = socket;
        connection.path = socket->requestUrl().path();
        // Decoded, so "%20" reads as a space; the order and repeated names are kept.
        connection.query = QUrlQuery(socket->requestUrl()).queryItems(QUrl::FullyDecoded);
        const QNetworkRequest request = socket->request();
        for (const QByteArray& name : request.rawHeaderList())
            connection.headers.append({name, request.rawHeader(name)});
        // The callbacks hold an index, not a reference, because a later append may move the
        // records. None is removed, so the index stays right.
        const qsizetype index = m_connections.size();
        m_connections.append(connection);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, index](const QByteArray& bytes) {
                    m_connections[index].frames.append({true, bytes});
                    emit frameReceived();
                });
        // Text is stored as UTF-8 bytes, so isBinary is what tells it from a binary frame with the
        // same content.
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
            m_connections[index].frames.append({false, text.toUtf8()});
            emit frameReceived();
        });
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
            m_connections[index].closeCode = int(socket->closeCode());
            emit connectionClosed();
        });
    }
}

// Needs at least one accepted connection, as last() on an empty list is not allowed. Earlier links
// that are still open get nothing.
void FakeLiveDebugRelay::sendText(const QByteArray& text) {
    last().socket->sendTextMessage(QString::fromUtf8(text));
}

void FakeLiveDebugRelay::sendBinary(const QByteArray& bytes) {
    last().socket->sendBinaryMessage(bytes);
}

void FakeLiveDebugRelay::drop() {
    last().socket->abort();
}

// HTTP header names ignore case, so they are compared that way; the first match wins. An absent
// header gives nullopt, which differs from an empty value.
std::optional<QByteArray> FakeLiveDebugRelay::Connection::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Unlike headers, names must match in case. The first of several equal names wins, and a missing
// name looks the same as an empty value.
QString FakeLiveDebugRelay::Connection::queryValue(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

} // namespace pelicarte::testing
