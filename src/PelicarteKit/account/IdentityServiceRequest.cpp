#include "PelicarteKit/account/IdentityServiceRequest.h"

#include "PelicarteCore/concurrency/PendingReply.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/services/ReplySizeCap.h"
#include "PelicarteKit/account/IdentityTransferError.h"

#include <QNetworkReply>

namespace pelicarte {

IdentityServiceConnection IdentityServiceConnection::configured(QNetworkAccessManager* network) {
    return {network, IdentityServiceAddress::configured()};
}

QNetworkRequest
IdentityServiceRequest::networkRequest(const IdentityServiceConnection& connection) const {
    if (!connection.address)
        throw IdentityTransferError(QNetworkReply::ProtocolUnknownError,
                                    QStringLiteral("no identity service address is set"));
    QNetworkRequest request(connection.address->apiURL(path));
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (bypassCache)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    return request;
}

QCoro::Task<IdentityServiceReply>
IdentityServiceRequest::send(IdentityServiceConnection connection) const {
    const QNetworkRequest request = networkRequest(connection);
    PendingReply reply(jsonBody ? connection.network->sendCustomRequest(request, method, *jsonBody)
                                : connection.network->sendCustomRequest(request, method));
    const ReplySizeCap cap(reply.get(), replyByteLimit);
    if (!co_await reply)
        throw IdentityTransferError(QNetworkReply::OperationCanceledError,
                                    QStringLiteral("the network access was closed"));
    if (cap.exceeded()) {
        const QString where = path.join(u'/');
        DiagnosticLog::shared().warning(QStringLiteral("identity"),
                                        QStringLiteral("refused the reply to %1: over %2 bytes")
                                            .arg(where)
                                            .arg(replyByteLimit));
        throw IdentityTransferError(
            QNetworkReply::OperationCanceledError,
            QStringLiteral("the reply to %1 was over %2 bytes").arg(where).arg(replyByteLimit));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A success status whose body broke off is no success: the transfer failed.
    const bool succeeded = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    const bool brokenOff = succeeded && reply->error() != QNetworkReply::NoError;
    if (status.isValid() && !brokenOff)
        co_return IdentityServiceReply{status.toInt(), reply->readAll()};
    if (reply->error() != QNetworkReply::NoError)
        throw IdentityTransferError(reply->error(), reply->errorString());
    co_return IdentityServiceReply{std::nullopt, reply->readAll()};
}

} // namespace pelicarte
