/*
 * Accepts local HTTP connections and passes each socket's bytes to serve until a request is whole.
 * The request is recorded, answered from the script, and then announced with requestReceived.
 */
#include "fakes/FakeProblemReportIntake.h"

#include <QTcpSocket>

namespace pelicarte::fakes {

FakeProblemReportIntake::FakeProblemReportIntake() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl FakeProblemReportIntake::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/app-issues").arg(m_server.serverPort()));
}

void FakeProblemReportIntake::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    // An empty script means the default 201, while a scripted nullopt means no answer: the socket
    // then stays open until the client gives up.
    const std::optional<HttpReply> reply =
        m_script.isEmpty() ? std::optional<HttpReply>(HttpReply{201, {}, R"({"id":"R1"})"})
                           : m_script.takeFirst();
    if (reply)
        sendReply(socket, *reply);
    // Emitted for unanswered requests too, so a test can wait for the arrival itself.
    emit requestReceived();
}

} // namespace pelicarte::fakes
