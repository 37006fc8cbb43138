/*
 * Plays an identity service over plain HTTP: a login page that hands out a session cookie, and API
 * calls with scripted or default replies. serve() records a request, has answer() build the reply,
 * and then sends it or parks it until release(). Scripts are kept per API path, while the recorded
 * requests and the key counter are shared by all connections.
 */
#include "fakes/FakeIdentityService.h"

#include <QPointer>
#include <QTcpSocket>

namespace pelicarte::fakes {

namespace {

// The fields are already filled in, so submitting the form is enough; it posts to the path that
// answer() treats as a sign-in.
const QByteArray loginPage = R"(<!doctype html><html><body>
<form method="post" action="/login"><input name="email" value="user@example.com">
<input name="password" type="password" value="pw"><button type="submit">Sign in</button></form>
</body></html>)";

HttpReply json(int status, const QByteArray& body) {
    return {status, {{"Content-Type", "application/json"}}, body};
}

} // namespace

FakeIdentityService::FakeIdentityService(quint16 port) {
    m_server.listen(QHostAddress::LocalHost, port);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeIdentityService::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Replaces what is left of an earlier script for this path; it does not append.
void FakeIdentityService::script(const QByteArray& apiPath, QList<HttpReply> replies) {
    m_scripts[apiPath] = std::move(replies);
}

void FakeIdentityService::release() {
    // The hold ends first, so later requests are answered at once. The parked list is swapped out
    // before sending, so it can't change during the loop, and clients that have gone are skipped.
    m_heldPath.clear();
    for (const auto& [socket, reply] : std::exchange(m_held, {}))
        if (socket)
            sendReply(socket, reply);
}

// The path is matched by prefix and includes "/api/v1/", so counting "/api/v1/auth/me" also counts
// key rotations below it.
int FakeIdentityService::countOf(const QByteArray& method, const QByteArray& pathPrefix) const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [&](const auto& r) {
        return r.method == method && r.path.startsWith(pathPrefix);
    }));
}

void FakeIdentityService::serve(QTcpSocket* socket) {
    const auto request = takeRequest(socket);
    if (!request)
        return;
    m_requests.append(*request);
    // The reply is built on arrival, even for a held path, so a scripted reply is used up or a key
    // number taken before release().
    const HttpReply reply = answer(*request);
    // Emitted before the hold is checked, so a directly connected slot can still call hold() for
    // this request.
    emit requestReceived();
    if (!m_heldPath.isEmpty() && request->path == "/api/v1/" + m_heldPath)
        m_held.append({socket, reply});
    else
        sendReply(socket, reply);
}

HttpReply FakeIdentityService::answer(const HttpRequest& request) {
    // The prefix is 8 characters long, so "/api/v1/auth/me" becomes "auth/me". The method is not
    // looked at for API calls.
    if (request.path.startsWith("/api/v1/"))
        return apiAnswer(request.path.mid(8));
    if (request.method == "GET" && request.path == "/login?embedded=1")
        return {200, {{"Content-Type", "text/html"}}, loginPage};
    // The posted fields are not read: each POST here signs in and sets the current session token.
    if (request.method == "POST" && request.path == "/login")
        return {200,
                {{"Content-Type", "text/html"},
                 {"Set-Cookie", "norvanta_session=" + m_sessionToken + "; Path=/; HttpOnly"}},
                "<!doctype html><html><body>Signed in</body></html>"};
    return {404, {}, {}};
}

HttpReply FakeIdentityService::apiAnswer(const QByteArray& apiPath) {
    // A reference, so that takeFirst() shortens the stored script. A path without a script gets an
    // empty list here and falls through to the defaults.
    QList<HttpReply>& scripted = m_scripts[apiPath];
    if (!scripted.isEmpty())
        return scripted.takeFirst();
    if (apiPath == "auth/me")
        return json(200, R"({"id":"user-1"})");
    if (apiPath == "auth/me/personal-keys/rotate") {
        // Counted up before use, so the first rotation gives "key-1" with "kid-1". Scripted
        // rotation replies return earlier and don't move the counter.
        const QByteArray n = QByteArray::number(++m_minted);
        return json(201, R"({"api_key":"key-)" + n + R"(","key":{"id":"kid-)" + n + R"("}})");
    }
    if (apiPath.endsWith("/revoke"))
        return {204, {}, {}};
    return json(404, R"({"detail":"not found"})");
}

} // namespace pelicarte::fakes
