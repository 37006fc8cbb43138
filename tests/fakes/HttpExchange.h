#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

#include <optional>

class QTcpSocket;

namespace pelicarte::fakes {

// One HTTP/1.1 request and its answer on a socket of a local fake service.
struct HttpRequest {
    QByteArray method;
    QByteArray path;                       // with the query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Fewer bytes than the body: the connection closes after them, its length still announced.
    qsizetype sentBodyBytes = -1;
};

// Reads what arrived; the request once its head and whole body (by Content-Length) are there.
std::optional<HttpRequest> takeRequest(QTcpSocket* socket);
// Writes the reply with its length and closes the connection.
void sendReply(QTcpSocket* socket, const HttpReply& reply);

} // namespace pelicarte::fakes
