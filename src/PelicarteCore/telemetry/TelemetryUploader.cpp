/*
 * Sends one payload as a JSON POST and reduces the reply to one of four outcomes. Nothing is
 * retried here; the outcome tells the caller how the attempt ended.
 */
#include "PelicarteCore/telemetry/TelemetryUploader.h"

#include "PelicarteCore/concurrency/PendingReply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pelicarte {

TelemetryUploader::TelemetryUploader(QUrl endpoint, std::chrono::milliseconds timeout)
    : m_endpoint(std::move(endpoint)), m_timeout(timeout) {}

// The payload is taken by value so that the coroutine owns the bytes while it is suspended.
QCoro::Task<TelemetryUploadOutcome> TelemetryUploader::upload(QByteArray payload) {
    // An unusable intake setting arrives here as an empty URL and ends as a transient failure,
    // before any request is made.
    if (!m_endpoint.isValid() || m_endpoint.isEmpty())
        co_return TelemetryUploadOutcome::transientFailure;
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Pelicarte-Client", "Pelicarte");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    PendingReply reply(m_network.post(request, payload));
    if (!co_await reply)
        co_return TelemetryUploadOutcome::transientFailure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect finishes with its own status and no error; other failures carry no status.
    const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                          reply->error() == QNetworkReply::TimeoutError;
    // The timeout check matters even with a status present: a transfer can be aborted after its
    // headers arrived, and a 200 must not then count as delivered.
    if (!status.isValid() || timedOut)
        co_return TelemetryUploadOutcome::transientFailure;
    co_return outcomeForStatus(status.toInt());
}

TelemetryUploadOutcome TelemetryUploader::outcomeForStatus(int status) {
    if (status >= 200 && status <= 299)
        return TelemetryUploadOutcome::delivered;
    if (status == 413)
        return TelemetryUploadOutcome::payloadTooLarge;
    // These two, like 413, must be tested before the general 4xx range, which would reject them
    // for good. Redirects and 5xx fall through to the last line.
    if (status == 408 || status == 429)
        return TelemetryUploadOutcome::transientFailure;
    if (status >= 400 && status <= 499)
        return TelemetryUploadOutcome::permanentlyRejected;
    return TelemetryUploadOutcome::transientFailure;
}

} // namespace pelicarte
