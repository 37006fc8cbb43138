/*
 * Keeps one versioned JSON document in memory and serves it over local HTTP. A whole request is
 * recorded first, then left unanswered, met with a scripted reply, or run against the document, in
 * that order of precedence. The version and data are public, so a test can set them up or play
 * another device's change between requests.
 */
#include "fakes/FakeSettingsSyncService.h"

#include <QJsonDocument>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace pelicarte::fakes {

namespace {

HttpReply settingsSyncJson(int status, const QJsonObject& body) {
    return {status,
            {{"Content-Type", "application/json"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

} // namespace

FakeSettingsSyncService::FakeSettingsSyncService() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeSettingsSyncService::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

int FakeSettingsSyncService::countOf(const QByteArray& method) const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const auto& r) { return r.method == method; }));
}

QList<QJsonObject> FakeSettingsSyncService::pushedBodies() const {
    // Holds the whole body of each PUT, refused and unanswered ones included, because serve
    // records before it answers. A body that is not a JSON object gives an empty one.
    QList<QJsonObject> bodies;
    for (const HttpRequest& request : m_requests)
        if (request.method == "PUT")
            bodies.append(QJsonDocument::fromJson(request.body).object());
    return bodies;
}

void FakeSettingsSyncService::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    // Reading the flag also clears it. This comes before answer, so a quiet request uses up no
    // scripted reply and leaves the document as it was.
    if (std::exchange(m_quiet, false)) {
        emit requestReceived();
        return;
    }
    sendReply(socket, answer(*request));
    emit requestReceived();
}

HttpReply FakeSettingsSyncService::answer(const HttpRequest& request) {
    // A scripted reply skips the path and method checks and does not touch the document, even for
    // a PUT.
    if (!m_scripts.isEmpty())
        return m_scripts.takeFirst();
    if (!request.path.startsWith("/api/v1/me/app-preferences/"))
        return settingsSyncJson(404, {{"detail", "not found"}});
    if (request.method == "GET")
        return documentReply();
    if (request.method != "PUT")
        return settingsSyncJson(405, {{"detail", "method not allowed"}});
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonValue expected = body.value(u"expected_version");
    // With version 3, a PUT expecting 2 gets 409 and current_version 3; one expecting 3 is stored
    // and answered with version 4. Without the member the write is unconditional, and a value that
    // is no integer counts as -1.
    if (!expected.isUndefined() && expected.toInteger(-1) != version)
        return settingsSyncJson(409, {{"detail", QJsonObject{{"current_version", version}}}});
    data = body.value(u"data").toObject();
    ++version;
    return documentReply();
}

HttpReply FakeSettingsSyncService::documentReply() const {
    return settingsSyncJson(
        200,
        {{"version", version}, {"updated_at", updatedAt}, {"data", data}, {"app", "pelicarte"}});
}

} // namespace pelicarte::fakes
