#include "DictationKit/polish/VeskBackendPolishService.h"

#include "DictationKit/backend/DictationError.h"
#include "DictationKit/polish/PolishTransferError.h"
#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace dictation {
namespace {

DictationPolishResult judgedReply(QNetworkReply& reply, const QString& original) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw PolishTransferError(reply.error(), reply.errorString());
    if (status.toInt() != 200)
        throw DomainError{QStringLiteral("DictationPolish"), -1,
                          QStringLiteral("Polish request failed")};
    const QJsonObject body =
        pelicarte::json::object(pelicarte::json::parse(reply.readAll()), u"polish answer");
    return {original, pelicarte::json::string(body, u"polished")};
}

} // namespace

VeskBackendPolishService::VeskBackendPolishService(QUrl baseURL, QString sessionToken,
                                                   QNetworkAccessManager& urlSession)
    : baseURL_(std::move(baseURL)), sessionToken_(std::move(sessionToken)),
      urlSession_(&urlSession) {}

QJsonObject VeskBackendPolishService::requestBody(const QString& text,
                                                  const std::optional<QString>& context) {
    QJsonObject body{{QStringLiteral("text"), text}};
    pelicarte::json::insertOptional(body, QStringLiteral("context"), context);
    return body;
}

QCoro::Task<DictationPolishResult>
VeskBackendPolishService::polish(QString text, std::optional<QString> context) {
    QUrl url = baseURL_;
    url.setPath(url.path() + QLatin1String(polishPath));
    // The session token travels only encrypted, or to this computer.
    if (!pelicarte::GatewayAddress::carriesKeySafely(url))
        throw PolishTransferError(QNetworkReply::ProtocolInvalidOperationError,
                                  QStringLiteral("The polish address must use HTTPS (plain HTTP "
                                                 "only to this computer)."));
    const QPointer<QNetworkAccessManager> session = urlSession_;
    if (!session)
        throw PolishTransferError(QNetworkReply::OperationCanceledError,
                                  QStringLiteral("The network session has ended."));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Session-Token", sessionToken_.toUtf8());
    request.setRawHeader("Cookie", "norvanta_session=" + sessionToken_.toUtf8());
    // A redirect would carry the token wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    const QByteArray payload =
        QJsonDocument(requestBody(text, context)).toJson(QJsonDocument::Compact);
    pelicarte::PendingReply reply(session->post(request, payload));
    if (!co_await reply)
        throw PolishTransferError(QNetworkReply::OperationCanceledError,
                                  QStringLiteral("The network session has ended."));
    co_return judgedReply(*reply, text);
}

} // namespace dictation
