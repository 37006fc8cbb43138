#pragma once

#include "fakes/HttpExchange.h"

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
    using Request = HttpRequest;
    using Reply = HttpReply;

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

    QTcpServer m_server;
    QList<Reply> m_script;
    QList<Request> m_requests;
};

} // namespace pelicarte::fakes
