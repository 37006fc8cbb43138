/*
 * Takes whole HTTP requests from local sockets, records each and answers with the next scripted
 * reply. A default Reply, status 200 with no body, serves once the script is empty.
 * requestReceived comes last, when the request is already in the list and its reply is written.
 */
#include "fakes/FakeTelemetryIntake.h"

#include <QTcpSocket>

namespace pelicarte::fakes {

FakeTelemetryIntake::FakeTelemetryIntake() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeTelemetryIntake::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeTelemetryIntake::scriptStatuses(const QList<int>& statuses) {
    // Replaces what is left of an earlier script. The statuses 503, 200 fail one request and
    // accept the next.
    m_script.clear();
    for (const int status : statuses)
        m_script.append(Reply{status, {}, {}});
}

void FakeTelemetryIntake::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    sendReply(socket, m_script.isEmpty() ? Reply{} : m_script.takeFirst());
    emit requestReceived();
}

} // namespace pelicarte::fakes
