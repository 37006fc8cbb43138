#include "fakes/FakeAIGateway.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace pelicarte::fakes {

FakeAIGateway::FakeAIGateway(const QHostAddress& address) {
    m_server.listen(address, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeAIGateway::address() const {
    const QHostAddress host = m_server.serverAddress();
    const QString hostText = host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? '[' + host.toString() + ']'
                                 : host.toString();
    return QStringLiteral("http://%1:%2").arg(hostText).arg(m_server.serverPort());
}

QUrl FakeAIGateway::callURL() const {
    return QUrl(address() + QLatin1String(callPath));
}

HttpReply FakeAIGateway::textReply(const QString& text) {
    return {200,
            {{"Content-Type", "application/json"}},
            QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson()};
}

void FakeAIGateway::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    emit requestReceived();
    const Answer answer =
        m_script.isEmpty() ? Answer{textReply(QStringLiteral("ok"))} : m_script.takeFirst();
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
