#include "PelicarteKit/account/SettingsSyncClient.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"
#include "PelicarteCore/model/SettingsSyncError.h"
#include "PelicarteKit/account/IdentityTransferError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace pelicarte {

namespace {

constexpr int settingsSyncOK = 200;
constexpr int settingsSyncConflict = 409;

// The body as UTF-8 text; empty when it is not valid UTF-8.
QString settingsSyncBodyText(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : text;
}

qint64 settingsSyncConflictVersion(const QByteArray& body) {
    const QJsonValue version =
        QJsonDocument::fromJson(body).object().value(u"detail").toObject().value(
            u"current_version");
    if (!version.isDouble())
        return 0;
    const double number = version.toDouble();
    const auto whole = static_cast<qint64>(number);
    return static_cast<double>(whole) == number ? whole : 0;
}

// The payload members absent from (or null in) the "data" object.
QSet<QString> settingsSyncAbsentMembers(const QJsonObject& data) {
    QSet<QString> absent;
    for (const QString& key : SettingsSyncPayload{}.asJSONObject().keys())
        if (data.value(key).isUndefined() || data.value(key).isNull())
            absent.insert(key);
    return absent;
}

} // namespace

SettingsSyncClient::SettingsSyncClient(std::shared_ptr<IdentityServiceConnecting> identityService,
                                       QString appSlug, int timeout)
    : m_identityService(std::move(identityService)), m_appSlug(std::move(appSlug)),
      m_timeout(timeout) {}

IdentityServiceRequest SettingsSyncClient::request(const QByteArray& method,
                                                   const QString& apiKey) const {
    IdentityServiceRequest request;
    request.method = method;
    request.path = {QStringLiteral("me"), QStringLiteral("app-preferences"), m_appSlug};
    request.headers = {{QByteArrayLiteral("X-API-Key"), apiKey.toUtf8()}};
    request.timeoutMilliseconds = m_timeout;
    request.replyByteLimit = replyByteLimit;
    return request;
}

QCoro::Task<IdentityServiceReply> SettingsSyncClient::send(IdentityServiceRequest request) const {
    IdentityServiceReply reply;
    try {
        reply = co_await request.send(m_identityService->connection());
    } catch (const IdentityTransferError& error) {
        throw SettingsSyncError::transport(error.description());
    }
    throwIfError(reply);
    co_return reply;
}

QCoro::Task<SettingsSyncSnapshot> SettingsSyncClient::fetch(QString apiKey) {
    if (apiKey.isEmpty())
        throw SettingsSyncError::notSignedIn();
    const IdentityServiceReply reply = co_await send(request(QByteArrayLiteral("GET"), apiKey));
    co_return parseSnapshot(reply.body);
}

QCoro::Task<qint64> SettingsSyncClient::push(SettingsSyncPayload payload,
                                             std::optional<qint64> expectedVersion,
                                             QString apiKey) {
    if (apiKey.isEmpty())
        throw SettingsSyncError::notSignedIn();
    IdentityServiceRequest put = request(QByteArrayLiteral("PUT"), apiKey);
    put.jsonBody = buildPushBody(payload, expectedVersion);
    const IdentityServiceReply reply = co_await send(std::move(put));
    co_return parseSnapshot(reply.body).version;
}

void SettingsSyncClient::throwIfError(const IdentityServiceReply& reply) {
    if (!reply.status)
        throw SettingsSyncError::transport(QStringLiteral("Response was not an HTTP response."));
    if (*reply.status == settingsSyncOK)
        return;
    if (*reply.status == settingsSyncConflict)
        throw SettingsSyncError::conflict(settingsSyncConflictVersion(reply.body));
    throw SettingsSyncError::badResponse(*reply.status, settingsSyncBodyText(reply.body));
}

SettingsSyncSnapshot SettingsSyncClient::parseSnapshot(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        throw SettingsSyncError::decoding(QStringLiteral("response was not a JSON object"));
    const QJsonObject reply = document.object();
    SettingsSyncSnapshot snapshot;
    const QJsonValue version = reply.value(u"version");
    if (version.isDouble() && version.toDouble() == static_cast<double>(version.toInteger()))
        snapshot.version = version.toInteger();
    const QJsonValue updatedAt = reply.value(u"updated_at");
    if (updatedAt.isString())
        snapshot.updatedAt =
            json::isoDateFromText(updatedAt.toString(), json::IsoDateForm::internetDateTime);
    const QJsonObject data = reply.value(u"data").toObject();
    if (data.isEmpty())
        return snapshot;
    try {
        snapshot.payload =
            SettingsSyncPayload::fromJSONObject(data, SettingsSyncMemberReading::strict);
    } catch (const json::DecodeError& error) {
        throw SettingsSyncError::decoding(QString::fromUtf8(error.what()));
    }
    snapshot.absentMembers = settingsSyncAbsentMembers(data);
    return snapshot;
}

QByteArray SettingsSyncClient::buildPushBody(const SettingsSyncPayload& payload,
                                             std::optional<qint64> expectedVersion) {
    JsonWriter body(JsonWriter::Form::compact);
    body.beginObject().key("data");
    payload.writeJson(body);
    if (expectedVersion)
        body.key("expected_version").integer(*expectedVersion);
    return body.endObject().bytes();
}

} // namespace pelicarte
