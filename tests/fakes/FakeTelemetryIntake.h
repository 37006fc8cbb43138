#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace pelicarte::fakes {

// A local stand-in for the telemetry intake: answers each HTTP request with the next scripted
// status (200 once the script is used up) and records what it received.
class FakeTelemetryIntake : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    FakeTelemetryIntake();

    // "http://127.0.0.1:<port>"
    QString address() const;
    void script(QList<Reply> replies) { m_script = std::move(replies); }
    void scriptStatuses(const QList<int>& statuses);
    const QList<Request>& requests() const { return m_requests; }

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);

    QTcpServer m_server;
    QList<Reply> m_script;
    QList<Request> m_requests;
};

} // namespace pelicarte::fakes
