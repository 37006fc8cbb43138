#pragma once

#include "fakes/HttpExchange.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <memory>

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
    // Listens over TLS with this certificate on a free port of 127.0.0.1.
    FakeAIGateway(const QSslCertificate& certificate, const QSslKey& key);

    // "http://<address>:<port>", or "https://…" over TLS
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
    void listen(const QHostAddress& address);
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    QList<Answer> m_script;
    QList<HttpRequest> m_requests;
};

} // namespace pelicarte::fakes
