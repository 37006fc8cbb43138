/*
 * Performs one gateway call as a coroutine and ends it with either the reply text or an
 * OpenAIChatError. send checks the key, the address and the session before anything goes out, then
 * posts the body and headers built by the two static functions. Once the reply has finished,
 * judgedReplyText first rules out transfer failures, then non-200 statuses, and only then reads
 * the JSON. The client's members stay constant, so what belongs to one call lives in that call's
 * coroutine.
 */
#include "PelicarteCore/dispatch/GatewayChatClient.h"

#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/OneShotRequestBody.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <memory>

namespace pelicarte {

namespace {

constexpr double minimumTimeoutSeconds = 30;

// Absent and empty mean the same here, so an empty override falls back to the default or is left
// out of the body.
bool isPresentText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// The body as UTF-8 text, or empty text when it is not valid UTF-8.
QString utf8OrEmpty(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result and the conversion to QString does the work, so hasError()
    // means something only after this line. The stateless flag makes a sequence cut off at the end
    // an error instead of input to be continued.
    const QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : text;
}

// A body that is not JSON gives a null document with an empty object, so that case, a missing
// field and a non-string field all meet in one check. An empty string is accepted as a reply.
QString replyText(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    if (!document.isObject() || !text.isString())
        throw OpenAIChatError::decodingFailed(
            QStringLiteral("gateway response had no `text` field"));
    return text.toString();
}

// The text of a finished reply, or the failure it stands for.
QString judgedReplyText(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status comes with an error of its own; only a 200 whose body broke off, or
    // no status at all, is a failed transfer.
    const bool brokenOff =
        status.isValid() && status.toInt() == 200 && reply.error() != QNetworkReply::NoError;
    if ((!status.isValid() && reply.error() != QNetworkReply::NoError) || brokenOff)
        throw OpenAIChatError::transport(reply.errorString());
    if (!status.isValid())
        throw OpenAIChatError::transport(QStringLiteral("Response was not an HTTPURLResponse"));
    // From here on a status exists, and a 200 arrived without a transfer error. A redirect status
    // is reported as badResponse too, because httpRequest turns following off.
    const QByteArray body = reply.readAll();
    if (status.toInt() != 200)
        throw OpenAIChatError::badResponse(status.toInt(), utf8OrEmpty(body));
    return replyText(body);
}

} // namespace

GatewayChatClient::GatewayChatClient(Configuration configuration)
    : m_endpoint(std::move(configuration.endpoint)), m_session(configuration.session),
      m_useCase(std::move(configuration.useCase)),
      m_featureTag(std::move(configuration.featureTag)) {}

QJsonObject GatewayChatClient::requestBody(const OpenAIChatRequest& request,
                                           const BodyLabels& labels) {
    QJsonObject body{
        {QStringLiteral("use_case"), isPresentText(request.useCaseOverride)
                                         ? *request.useCaseOverride
                                         : labels.configuredUseCase},
        {QStringLiteral("system_prompt"), request.systemPrompt},
        {QStringLiteral("user_content"), request.userContent},
        {QStringLiteral("cost_tags"), QJsonObject{{QStringLiteral("product"), "pelicarte"},
                                                  {QStringLiteral("feature"), labels.featureTag}}}};
    if (isPresentText(request.modelOverride))
        body.insert(QStringLiteral("model_override"), *request.modelOverride);
    if (isPresentText(request.reasoningEffort))
        body.insert(QStringLiteral("reasoning_effort_override"), *request.reasoningEffort);
    return body;
}

QNetworkRequest GatewayChatClient::httpRequest(const QUrl& endpoint,
                                               const OpenAIChatRequest& request,
                                               const QString& apiKey) {
    QNetworkRequest http(endpoint);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader(QByteArrayLiteral("X-API-Key"), apiKey.toUtf8());
    // The gateway, or whatever answers in its place, must not be able to send the key on.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    // A request for 10 seconds becomes 30000 ms and one for 90 becomes 90000 ms. The cap at
    // INT_MAX comes before the cast, because converting a double that is out of range for int is
    // undefined behaviour.
    const double seconds = std::max(minimumTimeoutSeconds, request.timeoutSeconds);
    http.setTransferTimeout(static_cast<int>(std::min(seconds * 1000, double(INT_MAX))));
    return http;
}

// Both parameters are taken by value because the coroutine outlives the calling expression;
// references could dangle after it suspends. Errors thrown before the first suspension also reach
// the caller through the task, when it is awaited.
QCoro::Task<QString> GatewayChatClient::send(OpenAIChatRequest request, QString apiKey) {
    if (apiKey.isEmpty())
        throw OpenAIChatError::missingAPIKey();
    const QJsonObject body =
        requestBody(request, {.configuredUseCase = m_useCase, .featureTag = m_featureTag});
    if (m_endpoint.isEmpty())
        throw OpenAIChatError::transport(QStringLiteral("no AI gateway address is set"));
    // Must stay ahead of httpRequest and post, which put the key into a header and send it.
    if (!GatewayAddress::carriesKeySafely(m_endpoint))
        throw OpenAIChatError::transport(
            QStringLiteral("the AI gateway address must use HTTPS (plain HTTP only to this "
                           "computer), so the key never travels unencrypted"));
    // The QPointer turns null when the network manager is destroyed, so a client that outlives it
    // ends in an error here instead of using a dangling pointer.
    if (!m_session)
        throw OpenAIChatError::transport(QStringLiteral("the network session has ended"));
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkRequest http = httpRequest(m_endpoint, request, apiKey);
    // The body is a sequential device, whose size Qt cannot ask for. With upload buffering
    // switched off, Qt requires the length to be set by hand.
    http.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    http.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // The unique_ptr owns the body until the reply exists; release() then hands ownership to the
    // reply as its parent, so exactly one owner deletes it.
    auto upload = std::make_unique<OneShotRequestBody>(payload);
    PendingReply reply(m_session->post(http, upload.get()));
    // The reply reads the body until it ends, so the body lives as long as the reply.
    upload.release()->setParent(reply.get());
    if (!co_await reply)
        throw OpenAIChatError::transport(QStringLiteral("the network session has ended"));
    co_return judgedReplyText(*reply);
}

} // namespace pelicarte
