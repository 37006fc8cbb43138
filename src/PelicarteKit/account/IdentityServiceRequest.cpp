#include "PelicarteKit/account/IdentityServiceRequest.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/services/ReplySizeCap.h"
#include "PelicarteKit/account/IdentityTransferError.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace pelicarte {

namespace {

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Awaits the end of a reply: its finish, or its destruction unfinished (the manager that owns it
// went first), which resumes from a fresh event, outside the destructor. Without the latter the
// awaiting frame would stay suspended for good.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply* reply) : m_reply(reply) {}

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        *m_waiting = waiting;
        const std::weak_ptr<std::coroutine_handle<>> weak = m_waiting;
        QObject::connect(m_reply.data(), &QNetworkReply::finished, [weak] { resume(weak); });
        QObject::connect(m_reply.data(), &QObject::destroyed,
                         [weak] { QTimer::singleShot(0, [weak] { resume(weak); }); });
    }
    // Whether the reply is still there to read.
    bool await_resume() const noexcept { return !m_reply.isNull(); }

private:
    static void resume(const std::weak_ptr<std::coroutine_handle<>>& weak) {
        if (const auto waiting = weak.lock())
            if (const auto handle = std::exchange(*waiting, {}))
                handle.resume();
    }

    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<std::coroutine_handle<>> m_waiting =
        std::make_shared<std::coroutine_handle<>>();
};

} // namespace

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
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        jsonBody ? connection.network->sendCustomRequest(request, method, *jsonBody)
                 : connection.network->sendCustomRequest(request, method));
    const ReplySizeCap cap(reply.get(), replyByteLimit);
    if (!co_await ReplyEnd(reply.get())) {
        (void)reply.release(); // its manager deleted it
        throw IdentityTransferError(QNetworkReply::OperationCanceledError,
                                    QStringLiteral("the network access was closed"));
    }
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
