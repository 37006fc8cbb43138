/*
 * Talks to the identity service over HTTP, turning key operations into requests and replies into
 * plain values or an AuthError. Each operation builds its request, hands it to call(), which sends
 * it and judges the status, and parses the body only where a result is needed. Issuing a key takes
 * two exchanges in a fixed order with one cookie and one connection: the user id first, then the
 * rotation. Nothing is retried here, and no result is kept between operations.
 */
#include "PelicarteKit/account/IdentityClient.h"

#include "PelicarteKit/account/IdentityTransferError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelicarte {

namespace {

using AuthError = IdentityClient::AuthError;

// Success statuses per call; a key that is already gone counts as revoked.
const QList<int> userIdSuccesses{200};
const QList<int> rotateSuccesses{200, 201};
const QList<int> revocationSuccesses{200, 201, 204};
// The 404 makes repeating a key's revocation harmless. It is absent from the list above, so a
// client instance answered with 404 fails as a server error.
const QList<int> keyRevocationSuccesses{200, 201, 204, 404};

// The "detail" text of an error reply, or "(no body)".
QString detailOf(const QByteArray& body) {
    // Never fails itself: a body that is not JSON gives an empty object, and so an undefined
    // value. {"detail":"busy"} gives "busy", while a "detail" holding a list gives "(no body)"
    // although the reply had one.
    const QJsonValue detail =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("detail"));
    return detail.isString() ? detail.toString() : QStringLiteral("(no body)");
}

// Common shape of all calls: the path is passed as separate segments, and the session cookie
// travels in a header of its own on every request.
IdentityServiceRequest request(QByteArray method, QStringList path, const QString& cookie,
                               std::optional<QJsonObject> body = std::nullopt) {
    IdentityServiceRequest result;
    result.method = std::move(method);
    result.path = std::move(path);
    result.headers = {{QByteArrayLiteral("X-Session-Token"), cookie.toUtf8()}};
    // Without a body, jsonBody keeps its default; the GET and the revocation of a single key rely
    // on this.
    if (body)
        result.jsonBody = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    result.timeoutMilliseconds = IdentityClient::timeoutMilliseconds;
    return result;
}

// A reply that is not HTTP, a 401, or another status not among the successes, fails.
void judge(const IdentityServiceReply& reply, const QList<int>& successes) {
    // Has to come first, since the status is dereferenced from here on.
    if (!reply.status)
        throw AuthError::invalidResponse(QStringLiteral("non-HTTP response"));
    if (successes.contains(*reply.status))
        return;
    // Gets its own kind, without the reply's detail, so that callers can tell a refused session
    // from other failures.
    if (*reply.status == 401)
        throw AuthError::unauthorized();
    throw AuthError::server(*reply.status, detailOf(reply.body));
}

// Sends and judges: transfer failure, non-HTTP reply, success, 401, any other status.
QCoro::Task<QByteArray> call(IdentityServiceRequest request, IdentityServiceConnection connection,
                             QList<int> successes) {
    IdentityServiceReply reply;
    std::optional<QString> transferFailure;
    try {
        // The request and the task are both locals of this coroutine, so they outlive the
        // suspension while the reply is on its way.
        auto sending = request.send(std::move(connection));
        reply = co_await std::move(sending);
    } catch (const IdentityTransferError& error) {
        // Only the text leaves the handler; the AuthError is thrown after it. Exceptions of other
        // types pass through unchanged.
        transferFailure = error.description();
    }
    if (transferFailure)
        throw AuthError::network(*transferFailure);
    judge(reply, successes);
    co_return reply.body;
}

// A JSON object reply; a body that is not JSON fails with the parser's message.
QJsonObject objectOf(const QByteArray& body, const QString& notObjectMessage) {
    // An empty body already fails here with the parser's message, while [1] parses well and fails
    // below with notObjectMessage.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw AuthError::invalidResponse(parseError.errorString());
    if (!document.isObject())
        throw AuthError::invalidResponse(notObjectMessage);
    return document.object();
}

// The first present of "id", "user_id", "userId", which must be non-empty text.
QString userIdOf(const QByteArray& body) {
    const QJsonObject object = objectOf(body, QStringLiteral("auth/me not JSON"));
    for (const char* key : {"id", "user_id", "userId"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only an absent name moves on to the next one; a JSON null counts as present.
        if (value.isUndefined())
            continue;
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        // The first name present decides: {"id": 7, "user_id": "u1"} is refused, not read as "u1".
        break;
    }
    throw AuthError::invalidResponse(QStringLiteral("auth/me missing user id"));
}

IdentityServiceRequest userIdRequest(const QString& cookie) {
    return request(QByteArrayLiteral("GET"), {QStringLiteral("auth"), QStringLiteral("me")},
                   cookie);
}

IdentityServiceRequest rotateRequest(const IdentityClient::RotateRequest& rotate) {
    QJsonObject body{
        {QStringLiteral("name"), QStringLiteral("Pelicarte on ") + rotate.deviceLabel},
        {QStringLiteral("scopes"), QJsonArray{QStringLiteral("ai_gateway")}},
        {QStringLiteral("ttl_days"), 365},
        {QStringLiteral("client_instance_id"), rotate.clientInstanceId},
        {QStringLiteral("client_instance_generation"), rotate.clientInstanceGeneration}};
    // An empty id is treated like none, so the field is left out rather than sent blank.
    if (rotate.previousKeyId && !rotate.previousKeyId->isEmpty())
        body.insert(QStringLiteral("previous_key_id"), *rotate.previousKeyId);
    return request(QByteArrayLiteral("POST"),
                   {QStringLiteral("auth"), QStringLiteral("me"), QStringLiteral("personal-keys"),
                    QStringLiteral("rotate")},
                   rotate.sessionCookie, body);
}

// The instance id goes into the path and its generation into the body, whereas a rotation sends
// both in the body.
IdentityServiceRequest
clientInstanceRevocationRequest(const IdentityClient::ClientInstanceRevocation& revocation) {
    return request(
        QByteArrayLiteral("POST"),
        {QStringLiteral("auth"), QStringLiteral("me"),
         QStringLiteral("personal-key-client-instances"), revocation.clientInstanceId,
         QStringLiteral("revoke")},
        revocation.sessionCookie,
        QJsonObject{{QStringLiteral("client_instance_generation"), revocation.generation}});
}

IdentityServiceRequest keyRevocationRequest(const IdentityClient::KeyRevocation& revocation) {
    return request(QByteArrayLiteral("POST"),
                   {QStringLiteral("auth"), QStringLiteral("me"), QStringLiteral("personal-keys"),
                    revocation.keyId, QStringLiteral("revoke")},
                   revocation.sessionCookie);
}

// "api_key" text and a "key" object with a text "id"; the user id comes from auth/me.
IdentityClient::MintResult mintResultOf(const QByteArray& body, const QString& userId) {
    const QJsonObject object = objectOf(body, QStringLiteral("missing fields in mint response"));
    const QJsonValue apiKey = object.value(QStringLiteral("api_key"));
    // A missing "key", or one that is not an object, becomes an empty object here, so the check
    // below covers it too.
    const QJsonValue keyId =
        object.value(QStringLiteral("key")).toObject().value(QStringLiteral("id"));
    if (!apiKey.isString() || !keyId.isString())
        throw AuthError::invalidResponse(QStringLiteral("missing fields in mint response"));
    return {apiKey.toString(), keyId.toString(), userId};
}

} // namespace

// what() is the same fixed text for every kind; the details are in errorDescription().
IdentityClient::AuthError::AuthError(Kind kind, int status, QString message)
    : std::runtime_error("identity service error"), m_kind(kind), m_status(status),
      m_message(std::move(message)) {}

IdentityClient::AuthError IdentityClient::AuthError::network(const QString& message) {
    return AuthError(Kind::network, 0, message);
}

IdentityClient::AuthError IdentityClient::AuthError::server(int status, const QString& message) {
    return AuthError(Kind::server, status, message);
}

IdentityClient::AuthError IdentityClient::AuthError::invalidResponse(const QString& message) {
    return AuthError(Kind::invalidResponse, 0, message);
}

// The status stays 0 even though the reply was a 401, so this case is recognised by its kind, not
// by its status.
IdentityClient::AuthError IdentityClient::AuthError::unauthorized() {
    return AuthError(Kind::unauthorized, 0, {});
}

QString IdentityClient::AuthError::errorDescription() const {
    switch (m_kind) {
    case Kind::network:
        return QStringLiteral("Couldn't reach Norvanta Identity: ") + m_message;
    case Kind::server:
        // server(503, "busy") reads "Identity returned an error (503): busy". The status is filled
        // in first, so a "%1" within the message stays as it is.
        return QStringLiteral("Identity returned an error (%1): %2").arg(m_status).arg(m_message);
    case Kind::invalidResponse:
        return QStringLiteral("Couldn't parse Identity's response: ") + m_message;
    case Kind::unauthorized:
        break;
    }
    return QStringLiteral(
        "Your Norvanta Identity session is no longer valid — please sign in again.");
}

IdentityClient::IdentityClient(QNetworkAccessManager* network) : m_network(network) {}

IdentityClient::IdentityClient(IdentityServiceConnection connection)
    : m_connection(std::move(connection)) {}

IdentityServiceConnection IdentityClient::connection() const {
    // A connection given at construction serves every call; otherwise a configured one is obtained
    // anew for each operation.
    return m_connection ? *m_connection : IdentityServiceConnection::configured(m_network);
}

QCoro::Task<IdentityClient::MintResult> IdentityClient::rotateGatewayKey(RotateRequest request) {
    // Not a coroutine itself: the connection is chosen at the moment of the call and then moves
    // into the task.
    return rotateGatewayKey(std::move(request), connection());
}

QCoro::Task<> IdentityClient::revokeKey(KeyRevocation revocation) {
    return revokeKey(std::move(revocation), connection());
}

QCoro::Task<> IdentityClient::revokeClientInstance(ClientInstanceRevocation revocation) {
    return revokeClientInstance(std::move(revocation), connection());
}

QCoro::Task<QString> IdentityClient::fetchUserId(QString sessionCookie,
                                                 IdentityServiceConnection connection) {
    auto asking = call(userIdRequest(sessionCookie), std::move(connection), userIdSuccesses);
    const QByteArray body = co_await std::move(asking);
    co_return userIdOf(body);
}

QCoro::Task<IdentityClient::MintResult>
IdentityClient::rotateGatewayKey(RotateRequest rotate, IdentityServiceConnection connection) {
    // Passes a copy of the connection, because the rotation below still needs it. Asking for the
    // user first also means that a refused cookie or a missing user id ends the task before any
    // new key is issued.
    auto asking = fetchUserId(rotate.sessionCookie, connection);
    const QString userId = co_await std::move(asking);
    auto rotating = call(rotateRequest(rotate), std::move(connection), rotateSuccesses);
    const QByteArray reply = co_await std::move(rotating);
    co_return mintResultOf(reply, userId);
}

QCoro::Task<> IdentityClient::revokeClientInstance(ClientInstanceRevocation revocation,
                                                   IdentityServiceConnection connection) {
    auto revoking = call(clientInstanceRevocationRequest(revocation), std::move(connection),
                         revocationSuccesses);
    // The reply's body is ignored; ending without an exception is the whole result.
    co_await std::move(revoking);
}

QCoro::Task<> IdentityClient::revokeKey(KeyRevocation revocation,
                                        IdentityServiceConnection connection) {
    auto revoking =
        call(keyRevocationRequest(revocation), std::move(connection), keyRevocationSuccesses);
    co_await std::move(revoking);
}

} // namespace pelicarte
