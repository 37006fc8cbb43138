#pragma once

#include "fakes/HttpExchange.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

namespace pelicarte::fakes {

// A local stand-in for the maker's identity service on 127.0.0.1: the embedded login page
// ("/login?embedded=1", whose form sets the "norvanta_session" cookie) and the /api/v1 calls.
// Each API path answers its scripted replies in turn, then its default: auth/me gives user
// "user-1", a rotation mints "key-<n>" with id "kid-<n>", revocations answer 204.
class FakeIdentityService : public QObject {
    Q_OBJECT

public:
    // Listens on the given port of 127.0.0.1, any free one for 0.
    explicit FakeIdentityService(quint16 port = 0);

    // "http://127.0.0.1:<port>"
    QString address() const;
    // The session token the login form sets.
    void setSessionToken(const QByteArray& token) { m_sessionToken = token; }
    // Replies for one path below /api/v1 (such as "auth/me"), used before the default.
    void script(const QByteArray& apiPath, QList<HttpReply> replies);
    // Holds the replies of one API path until release() (a request in flight).
    void hold(const QByteArray& apiPath) { m_heldPath = apiPath; }
    void release();

    const QList<HttpRequest>& requests() const { return m_requests; }
    int countOf(const QByteArray& method, const QByteArray& pathPrefix) const;

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);
    HttpReply answer(const HttpRequest& request);
    HttpReply apiAnswer(const QByteArray& apiPath);

    QTcpServer m_server;
    QByteArray m_sessionToken = "session-token-1";
    QHash<QByteArray, QList<HttpReply>> m_scripts;
    QList<HttpRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, HttpReply>> m_held;
    QByteArray m_heldPath;
    int m_minted = 0;
};

} // namespace pelicarte::fakes
