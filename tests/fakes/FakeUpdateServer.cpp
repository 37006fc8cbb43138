/*
 * Serves scripted replies over TLS with the certificate and key it is given. Unlike a queue, the
 * script is a table by path: a reply is not used up and answers every later request for its path.
 * Requested paths are recorded in order, unknown ones too, and each connection closes after one
 * reply.
 */
#include "fakes/FakeUpdateServer.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace pelicarte::fakes {

FakeUpdateServer::FakeUpdateServer(const QSslCertificate& certificate, const QSslKey& key) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Set before listening, so the first handshake already has the certificate.
    m_server.setSslConfiguration(configuration);
    m_server.listen(QHostAddress::LocalHost, 0);
    // This signal comes once the handshake is done and the socket can be taken; newConnection may
    // come earlier.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
            socket->setParent(this);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeUpdateServer::address() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
}

// A GET has no body: the head is the whole request.
void FakeUpdateServer::serve(QSslSocket* socket) {
    const QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    if (!buffered.contains("\r\n\r\n"))
        return;
    // The second word of the request line: "GET /a?b=1 HTTP/1.1" gives "/a?b=1". The query is part
    // of the key, so it must be scripted along with the path.
    const QByteArray path = buffered.left(buffered.indexOf("\r\n")).split(' ').value(1);
    m_requestedPaths.append(path);
    const Reply reply = m_replies.value(path, Reply{404, "not found", {}});
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) +
                "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(response);
    socket->disconnectFromHost();
}

} // namespace pelicarte::fakes
