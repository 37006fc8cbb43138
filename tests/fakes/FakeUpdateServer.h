#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>

namespace pelicarte::fakes {

// A local stand-in for the maker's update server over HTTPS: answers each path with its scripted
// reply (404 for anything else) and counts what it was asked.
class FakeUpdateServer : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    FakeUpdateServer(const QSslCertificate& certificate, const QSslKey& key);

    // "https://127.0.0.1:<port>"
    QString address() const;
    void script(const QByteArray& path, Reply reply) { m_replies.insert(path, std::move(reply)); }
    const QList<QByteArray>& requestedPaths() const { return m_requestedPaths; }

private:
    void serve(QSslSocket* socket);

    QSslServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QList<QByteArray> m_requestedPaths;
};

} // namespace pelicarte::fakes
