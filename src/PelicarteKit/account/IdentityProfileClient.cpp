#include "PelicarteKit/account/IdentityProfileClient.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pelicarte {

namespace {

using ProfileError = IdentityProfileClient::ProfileError;

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Any status outside 200-299 (0 for a reply that is not HTTP) is an http error.
int statusOf(const IdentityServiceReply& reply) {
    return reply.status.value_or(0);
}

IdentityServiceRequest profileRequest(const QString& token) {
    if (token.isEmpty())
        throw ProfileError::notSignedIn();
    IdentityServiceRequest request;
    request.path = {QStringLiteral("me")};
    request.headers = {{QByteArrayLiteral("X-Session-Token"), token.toUtf8()},
                       {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    request.timeoutMilliseconds = 20000;
    return request;
}

IdentityServiceRequest avatarRequest(const QString& userId) {
    if (userId.isEmpty())
        throw ProfileError::notSignedIn();
    IdentityServiceRequest request;
    request.path = {QStringLiteral("images"), QStringLiteral("avatars"), userId};
    request.timeoutMilliseconds = 20000;
    request.bypassCache = true;
    return request;
}

IdentityServiceRequest uploadRequest(const IdentityProfileClient::AvatarUpload& upload) {
    if (upload.sessionToken.isEmpty())
        throw ProfileError::notSignedIn();
    if (upload.userId.isEmpty() || upload.organizationId.isEmpty())
        throw ProfileError::badResponse();
    IdentityServiceRequest request;
    request.method = QByteArrayLiteral("PATCH");
    request.path = {QStringLiteral("users"), upload.userId};
    request.headers = {{QByteArrayLiteral("X-Session-Token"), upload.sessionToken.toUtf8()},
                       {QByteArrayLiteral("X-Organization-Id"), upload.organizationId.toUtf8()}};
    const QJsonObject body{
        {QStringLiteral("avatar_url"), QStringLiteral("data:image/png;base64,") +
                                           QString::fromLatin1(upload.pngData.toBase64())}};
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMilliseconds = 30000;
    return request;
}

IdentityProfile profileOf(const IdentityServiceReply& reply) {
    if (!isSuccess(statusOf(reply)))
        throw ProfileError::http(statusOf(reply));
    auto profile = IdentityProfile::parse(reply.body);
    if (!profile)
        throw ProfileError::badResponse();
    return *profile;
}

QByteArray avatarOf(const IdentityServiceReply& reply) {
    const int status = statusOf(reply);
    if (status == 404 || (isSuccess(status) && reply.body.isEmpty()))
        throw ProfileError::noAvatar();
    if (!isSuccess(status))
        throw ProfileError::http(status);
    return reply.body;
}

void checkUploaded(const IdentityServiceReply& reply) {
    if (!isSuccess(statusOf(reply)))
        throw ProfileError::http(statusOf(reply));
}

} // namespace

QCoro::Task<IdentityProfile>
IdentityProfileClient::fetchProfile(QString sessionToken, IdentityServiceConnection connection) {
    const IdentityServiceRequest request = profileRequest(sessionToken);
    auto sending = request.send(std::move(connection));
    const IdentityServiceReply reply = co_await std::move(sending);
    co_return profileOf(reply);
}

QCoro::Task<QByteArray>
IdentityProfileClient::fetchAvatarPNG(QString userId, IdentityServiceConnection connection) {
    const IdentityServiceRequest request = avatarRequest(userId);
    auto sending = request.send(std::move(connection));
    const IdentityServiceReply reply = co_await std::move(sending);
    co_return avatarOf(reply);
}

QCoro::Task<> IdentityProfileClient::updateAvatar(AvatarUpload upload,
                                                  IdentityServiceConnection connection) {
    const IdentityServiceRequest request = uploadRequest(upload);
    auto sending = request.send(std::move(connection));
    const IdentityServiceReply reply = co_await std::move(sending);
    checkUploaded(reply);
}

std::optional<QByteArray> IdentityProfileClient::inlineAvatarData(const IdentityProfile& profile) {
    if (!profile.avatarURL || !profile.avatarURL->startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = profile.avatarURL->indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(profile.avatarURL->mid(comma + 1).toLatin1());
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace pelicarte
