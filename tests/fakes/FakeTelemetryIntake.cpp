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
    m_script.clear();
    for (const int status : statuses)
        m_script.append(Reply{status, {}});
}

// Waits until the head and the whole body (by Content-Length) have arrived.
void FakeTelemetryIntake::serve(QTcpSocket* socket) {
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = buffered.left(headEnd);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffered.size() < headEnd + 4 + length)
        return;
    answer(socket, head, buffered.mid(headEnd + 4, length));
}

void FakeTelemetryIntake::answer(QTcpSocket* socket, const QByteArray& head,
                                 const QByteArray& body) {
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    Request request{requestLine.value(0), requestLine.value(1), {}, body};
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    const Reply reply = m_script.isEmpty() ? Reply{} : m_script.takeFirst();
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(response);
    socket->disconnectFromHost();
    emit requestReceived();
}

} // namespace pelicarte::fakes
