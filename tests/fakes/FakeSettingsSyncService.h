#pragma once

#include "fakes/HttpExchange.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace pelicarte::fakes {

// A local stand-in for the account's settings document on 127.0.0.1, at
// "/api/v1/me/app-preferences/<slug>". It keeps one versioned document: a GET answers it, a PUT
// with a stale "expected_version" answers 409 with "detail"."current_version", any other PUT
// replaces the data and raises the version. Scripted replies go first, one per request; a
// silent one never answers. Every request is recorded.
class FakeSettingsSyncService : public QObject {
    Q_OBJECT

public:
    FakeSettingsSyncService();

    // "http://127.0.0.1:<port>"
    QString address() const;

    void script(QList<HttpReply> replies) { m_scripts.append(std::move(replies)); }
    // The next request gets no answer at all.
    void stayQuietOnce() { m_quiet = true; }

    qint64 version = 0;
    QJsonObject data; // empty: nothing saved
    QString updatedAt = QStringLiteral("2025-03-01T08:15:00Z");

    const QList<HttpRequest>& requests() const { return m_requests; }
    int countOf(const QByteArray& method) const;
    // The "data" of the PUTs, in order.
    QList<QJsonObject> pushedBodies() const;

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);
    HttpReply answer(const HttpRequest& request);
    HttpReply documentReply() const;

    QTcpServer m_server;
    QList<HttpReply> m_scripts;
    QList<HttpRequest> m_requests;
    bool m_quiet = false;
};

} // namespace pelicarte::fakes
