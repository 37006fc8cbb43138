/*
 * Queues answers for a local HTTP server on a port the system picks. Each accepted socket hands
 * its bytes to serve, which waits for a whole request, records it, takes the next answer and sends
 * it from a timer. A script has to be set before the request it is meant for arrives.
 */
#include "fakes/FakePolishService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace pelicarte::fakes {

FakePolishService::FakePolishService() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl FakePolishService::baseURL() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

HttpReply FakePolishService::polishedReply(const QString& text) {
    return {200,
            {{"Content-Type", "application/json"}},
            QJsonDocument(QJsonObject{{QStringLiteral("polished"), text}}).toJson()};
}

void FakePolishService::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    const Answer answer =
        m_script.isEmpty() ? Answer{polishedReply(QStringLiteral("ok"))} : m_script.takeFirst();
    // The timer leaves the event loop free to serve other sockets during the delay. With the
    // socket as its context, deletion after an early disconnect also cancels the reply.
    QTimer::singleShot(answer.delay, socket, [socket = QPointer(socket), answer] {
        if (socket)
            sendReply(socket, answer.reply);
    });
}

} // namespace pelicarte::fakes
