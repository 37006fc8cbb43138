#pragma once

#include "fakes/HttpExchange.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

namespace pelicarte::fakes {

// A local stand-in for the maker's AI gateway: answers each POST with the next scripted answer
// (a {"text": "ok"} reply once the script is used up) and records every request it received.
class FakeAIGateway : public QObject {
    Q_OBJECT

public:
    struct Answer {
        HttpReply reply;
        // How long the answer waits once the request has arrived.
        std::chrono::milliseconds delay{0};
        // The connection is dropped instead of answered.
        bool drop = false;
    };

    static constexpr const char* callPath = "/api/public/ai-config/call";

    // Listens on a free port of the given address.
    explicit FakeAIGateway(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));

    // "http://<address>:<port>"
    QString address() const;
    // The address with the gateway's call path.
    QUrl callURL() const;

    void script(QList<Answer> answers) { m_script = std::move(answers); }
    // A 200 reply whose "text" member is the given text.
    static HttpReply textReply(const QString& text);

    const QList<HttpRequest>& requests() const { return m_requests; }

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Answer> m_script;
    QList<HttpRequest> m_requests;
};

} // namespace pelicarte::fakes
