/*
 * Sends the two prompts as one JSON POST and turns the finished reply into text or an exception.
 * complete checks key, address, session and cancellation before it posts, then awaits the reply
 * and hands it to judgedReply. A missing key, an HTTP error status or an unusable body becomes a
 * DispatchGatewayError; an unusable address, a lost session or a broken transfer becomes a
 * GatewayTransferError.
 */
#include "PelicarteCore/dispatch/DispatchGatewayClient.h"

#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/GatewayTransferError.h"
#include "PelicarteCore/dispatch/OneShotRequestBody.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringDecoder>

#include <memory>

namespace pelicarte {

namespace DispatchGatewayClientDetail {

// The error body as the user may see it: UTF-8 or nothing, cut to its first characters.
QString shownErrorBody(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    // One invalid sequence drops the whole body; the caller still reports the status code.
    if (decoder.hasError())
        return {};
    return ScreenText::firstCharacters(text, DispatchGatewayClient::errorBodyCharacters).toString();
}

QString replyTextMember(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    // Invalid JSON gives a null document whose object is empty, so this one check covers broken
    // JSON, an array, and a missing or non-string member. An empty string passes.
    if (!document.isObject() || !text.isString())
        throw DispatchGatewayError::malformedResponse(
            QStringLiteral("the reply had no text member"));
    return text.toString();
}

// The text of a finished reply, or the failure it stands for.
QString judgedReply(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, as after a refused connection, so the network error
    // is all there is to report.
    if (!status.isValid())
        throw GatewayTransferError(reply.error(), reply.errorString());
    const int code = status.toInt();
    // A 302 is not followed and lies outside this range, so it ends as an http error.
    const bool success = code >= 200 && code <= 299;
    // An error status comes with an error of its own; only a success whose body broke off is a
    // failed transfer.
    if (success && reply.error() != QNetworkReply::NoError)
        throw GatewayTransferError(reply.error(), reply.errorString());
    const QByteArray body = reply.readAll();
    if (!success)
        throw DispatchGatewayError::http(code, shownErrorBody(body));
    return replyTextMember(body);
}

} // namespace DispatchGatewayClientDetail

// The session is not owned; the QPointer turns null when it is destroyed, which complete checks
// for.
DispatchGatewayClient::DispatchGatewayClient(QString apiKey, Gateway gateway)
    : m_apiKey(std::move(apiKey)), m_endpoint(std::move(gateway.endpoint)),
      m_session(gateway.session) {}

QJsonObject DispatchGatewayClient::requestBody(const QString& systemPrompt,
                                               const QString& userContent) {
    return {{QStringLiteral("use_case"), QLatin1String(useCase)},
            {QStringLiteral("system_prompt"), systemPrompt},
            {QStringLiteral("user_content"), userContent},
            {QStringLiteral("cost_tags"),
             QJsonObject{{QStringLiteral("product"), QStringLiteral("pelicarte")},
                         {QStringLiteral("feature"), QLatin1String(featureTag)}}}};
}

QNetworkRequest DispatchGatewayClient::httpRequest(const QUrl& endpoint, const QString& apiKey) {
    QNetworkRequest http(endpoint);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader(QByteArrayLiteral("X-API-Key"), apiKey.toUtf8());
    // A redirect would carry the key to wherever the answer points: a 3xx is an error instead.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    // Qt restarts this limit whenever bytes move, so it bounds silence on the line and not the
    // length of the whole call.
    http.setTransferTimeout(timeoutMilliseconds);
    return http;
}

QCoro::Task<QString> DispatchGatewayClient::complete(QString systemPrompt, QString userContent,
                                                     CancellationToken cancellation) const {
    using namespace DispatchGatewayClientDetail;
    if (m_apiKey.isEmpty())
        throw DispatchGatewayError::notSignedIn();
    // Local copies live in the coroutine frame, so nothing after the suspension reads this
    // object's members.
    const QUrl endpoint = m_endpoint;
    const QString apiKey = m_apiKey;
    const QPointer<QNetworkAccessManager> session = m_session;
    // Tested before the HTTPS rule, so that an unset address gets its own message.
    if (endpoint.isEmpty())
        throw GatewayTransferError(QNetworkReply::ProtocolInvalidOperationError,
                                   QStringLiteral("No AI gateway address is set."));
    if (!GatewayAddress::carriesKeySafely(endpoint))
        throw GatewayTransferError(
            QNetworkReply::ProtocolInvalidOperationError,
            QStringLiteral("The AI gateway address must use HTTPS (plain HTTP only to this "
                           "computer), so the key never travels unencrypted."));
    if (!session)
        throw GatewayTransferError(QNetworkReply::OperationCanceledError,
                                   QStringLiteral("The network session has ended."));
    // The last check before the request exists; a call cancelled by now sends nothing.
    cancellation.throwIfCancelled();

    const QByteArray payload =
        QJsonDocument(requestBody(systemPrompt, userContent)).toJson(QJsonDocument::Compact);
    QNetworkRequest http = httpRequest(endpoint, apiKey);
    // With buffering off, Qt does not measure a sequential body itself, so the length in bytes is
    // stated here.
    http.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    http.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // The unique_ptr frees the body if anything throws before the reply becomes its parent.
    auto upload = std::make_unique<OneShotRequestBody>(payload);
    PendingReply reply(session->post(http, upload.get()));
    // The reply reads the body until it ends, so the body lives as long as the reply.
    upload.release()->setParent(reply.get());
    // The callback may run after the reply is gone, so it holds a guarded pointer. Aborting
    // finishes the reply, which ends the wait below.
    cancellation.onCancel([alive = QPointer<QNetworkReply>(reply.get())] {
        if (alive)
            alive->abort();
    });
    const bool readable = co_await reply;
    // Comes before the reply is judged: an aborted reply carries an error too and would otherwise
    // surface as a failed transfer instead of a cancellation.
    cancellation.throwIfCancelled();
    if (!readable)
        throw GatewayTransferError(QNetworkReply::OperationCanceledError,
                                   QStringLiteral("The network session has ended."));
    co_return judgedReply(*reply);
}

} // namespace pelicarte
