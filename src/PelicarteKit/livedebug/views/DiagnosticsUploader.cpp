/*
 * Sends a problem report as one JSON POST and turns the answer into a reference number or a typed
 * error. upload() checks the address, posts the body and then judges the reply in a fixed order:
 * no reply left, no HTTP status, a status outside 200 to 299, and last a body without an id.
 * production() hands the model a delivery that uses the address from endpoint() and a network
 * access manager kept for the process.
 */
#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"

#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteKit/livedebug/views/DiagnosticsUploadError.h"
#include "PelicarteKit/livedebug/views/ProblemReportIntake.h"
#include "PelicarteKit/livedebug/views/ServiceAddressCheck.h"

#include "SupportServicesSetting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace pelicarte::DiagnosticsUploader {

namespace {

QString diagnosticsReplyText(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // A malformed sequence gives an empty text, not one patched with replacement characters.
    return decoder.hasError() ? QString() : text;
}

} // namespace

std::optional<QUrl> endpoint() {
    // Strict parsing makes a malformed address an invalid URL where the tolerant mode would try to
    // repair it.
    const QUrl url(QString::fromUtf8(setting::appIssuesURL), QUrl::StrictMode);
    if (!ServiceAddressCheck::isSecureOrLocal(url, QLatin1String("https"), QLatin1String("http")))
        return std::nullopt;
    return url;
}

QByteArray body(const Report& report) {
    const QJsonObject object{{QStringLiteral("app_name"), report.appName},
                             {QStringLiteral("source"), QStringLiteral("user_report")},
                             {QStringLiteral("task_description"), report.taskDescription},
                             {QStringLiteral("problem_description"), report.problemDescription},
                             {QStringLiteral("technical_details"), report.technicalDetails},
                             {QStringLiteral("severity"), QStringLiteral("info")}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The report and address are taken by value because the coroutine runs on after the call returns;
// network is a reference and must outlive the task.
QCoro::Task<QString> upload(Report report, QNetworkAccessManager& network,
                            std::optional<QUrl> address, std::chrono::milliseconds timeout) {
    // The address is checked again because a caller may pass its own; an empty result from
    // endpoint() also ends here, as a throw.
    if (!address || !ServiceAddressCheck::isSecureOrLocal(*address, QLatin1String("https"),
                                                          QLatin1String("http")))
        throw DiagnosticsTransferError(QNetworkReply::ProtocolUnknownError,
                                       QStringLiteral("The report address is not a secure "
                                                      "address."));
    QNetworkRequest request(*address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Redirects are not followed, so the report stays with the checked address and a 302 ends as
    // badResponse below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The limit counts time in which no bytes move, so a slow transfer may take longer than the
    // default 30000 ms.
    request.setTransferTimeout(int(timeout.count()));
    PendingReply reply(network.post(request, body(report)));
    // A false result means there is no reply to read, so this must come before the first use of
    // reply.
    if (!co_await reply)
        throw DiagnosticsTransferError(QNetworkReply::OperationCanceledError,
                                       QStringLiteral("The network access was closed."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a reply without an HTTP status counts as a failed transfer. Qt reports a 404 as a
    // network error too, but it has a status and goes on to the check below with its body.
    if (!status.isValid())
        throw DiagnosticsTransferError(reply->error(), reply->errorString());
    const QByteArray bytes = reply->readAll();
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw DiagnosticsUploadError::badResponse(code, diagnosticsReplyText(bytes));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue id =
        document.isObject() ? document.object().value(QStringLiteral("id")) : QJsonValue();
    // The id must be a non-empty string: {"id":"A12"} returns A12, while {"id":12}, an array or
    // text that is not JSON throws.
    if (!id.isString() || id.toString().isEmpty())
        throw DiagnosticsUploadError::noReferenceReturned();
    co_return id.toString();
}

std::shared_ptr<ProblemReportUploading> production() {
    // Created on the first call and shared by later ones, so it outlives each delivery made here
    // until the process exits.
    static QNetworkAccessManager network;
    return std::make_shared<ProblemReportIntake>(network, endpoint());
}

} // namespace pelicarte::DiagnosticsUploader
