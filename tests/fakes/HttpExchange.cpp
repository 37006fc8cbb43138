/*
 * Reads one HTTP request from a socket and writes one reply, for the fakes that share it. TCP may
 * deliver a request in pieces, so takeRequest keeps what has come in a property of the socket and
 * is called again on each readyRead until it returns a request.
 */
#include "fakes/HttpExchange.h"

#include <QTcpSocket>
#include <QVariant>

namespace pelicarte::fakes {

std::optional<HttpRequest> takeRequest(QTcpSocket* socket) {
    const QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    HttpRequest request{requestLine.value(0), requestLine.value(1), {}, {}};
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 50 and a length of 10, the
    // request is whole at 64 bytes. A missing length counts as 0.
    if (buffered.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffered.mid(headEnd + 4, length);
    socket->setProperty("buffered", QByteArray());
    return request;
}

void sendReply(QTcpSocket* socket, const HttpReply& reply) {
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    // The announced length is that of the full body even when less is sent: a body of 10 with
    // sentBodyBytes 4 announces 10, sends 4 and closes, which the client sees as a cut transfer.
    response += "Content-Length: " + QByteArray::number(reply.body.size()) +
                "\r\nConnection: close\r\n\r\n" +
                (reply.sentBodyBytes < 0 ? reply.body : reply.body.left(reply.sentBodyBytes));
    socket->write(response);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace pelicarte::fakes
