#pragma once

#include "fakes/HttpExchange.h"

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <optional>

namespace pelicarte::fakes {

// A local stand-in for the problem-report intake at "/api/app-issues": answers each request with
// the next scripted reply (201 {"id":"R1"} once the script is used up), or stays silent for a
// reply scripted as none, and records every request.
class FakeProblemReportIntake : public QObject {
    Q_OBJECT

public:
    FakeProblemReportIntake();

    // "http://127.0.0.1:<port>/api/app-issues"
    QUrl url() const;
    void script(QList<std::optional<HttpReply>> replies) { m_script = std::move(replies); }
    const QList<HttpRequest>& requests() const { return m_requests; }

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<std::optional<HttpReply>> m_script;
    QList<HttpRequest> m_requests;
};

} // namespace pelicarte::fakes
