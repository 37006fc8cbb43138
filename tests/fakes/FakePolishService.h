#pragma once

#include "fakes/HttpExchange.h"

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

namespace pelicarte::fakes {

// A local stand-in for the speech service's polish endpoint on 127.0.0.1: answers each request
// with the next scripted reply after its delay (a {"polished": "ok"} reply once the script is used
// up) and records every request.
class FakePolishService : public QObject {
    Q_OBJECT

public:
    struct Answer {
        HttpReply reply;
        std::chrono::milliseconds delay{0};
    };

    FakePolishService();

    // "http://127.0.0.1:<port>"
    QUrl baseURL() const;
    void script(QList<Answer> answers) { m_script = std::move(answers); }
    // A 200 reply whose "polished" member is the text.
    static HttpReply polishedReply(const QString& text);

    const QList<HttpRequest>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Answer> m_script;
    QList<HttpRequest> m_requests;
};

} // namespace pelicarte::fakes
