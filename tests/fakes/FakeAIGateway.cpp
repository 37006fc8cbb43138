/*
 * Answers HTTP or HTTPS requests from a script, with one server pointer that holds either a plain
 * or a TLS server. listen() ties each accepted socket to serve(), which records the request, picks
 * the next answer and sends or drops it from a timer. The script is shared by all connections and
 * used up in the order the requests arrive.
 */
#include "fakes/FakeAIGateway.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace pelicarte::fakes {

FakeAIGateway::FakeAIGateway(const QHostAddress& address)
    : m_server(std::make_unique<QTcpServer>()) {
    listen(address);
}

FakeAIGateway::FakeAIGateway(const QSslCertificate& certificate, const QSslKey& key) {
    // The configuration is set before listening starts, so the first handshake already has the
    // certificate. VerifyNone means clients are not asked for one.
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    m_server = std::move(server);
    listen(QHostAddress(QHostAddress::LocalHost));
}

void FakeAIGateway::listen(const QHostAddress& address) {
    m_server->listen(address, 0);
    // This signal comes once a connection is in the pending queue, which for TLS is after the
    // handshake. On newConnection the queue could still be empty and the socket would be missed.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeAIGateway::address() const {
    const QHostAddress host = m_server->serverAddress();
    const bool tls = qobject_cast<const QSslServer*>(m_server.get()) != nullptr;
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: ::1 becomes
    // [::1].
    const QString hostText = host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? '[' + host.toString() + ']'
                                 : host.toString();
    return QStringLiteral("%1://%2:%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), hostText)
        .arg(m_server->serverPort());
}

QUrl FakeAIGateway::callURL() const {
    return QUrl(address() + QLatin1String(callPath));
}

HttpReply FakeAIGateway::textReply(const QString& text) {
    return {200,
            {{"Content-Type", "application/json"}},
            QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson()};
}

// Runs on each readyRead. Without a request to take, nothing is recorded and no answer is used up;
// more data brings another call.
void FakeAIGateway::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    emit requestReceived();
    // Chosen after the signal, so a directly connected slot can still call script() for this very
    // request.
    const Answer answer =
        m_script.isEmpty() ? Answer{textReply(QStringLiteral("ok"))} : m_script.takeFirst();
    // Even a zero delay goes through the event loop. The socket as context cancels the timer if
    // the client's socket is deleted first.
    QTimer::singleShot(answer.delay, socket, [socket = QPointer(socket), answer] {
        if (!socket)
            return;
        if (answer.drop)
            socket->abort();
        else
            sendReply(socket, answer.reply);
    });
}

} // namespace pelicarte::fakes
