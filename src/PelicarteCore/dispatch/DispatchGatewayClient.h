#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/dispatch/DispatchGatewayError.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace pelicarte {

// Dispatch's own small client of the AI gateway: one POST with the router's prompts, the reply's
// text handed back unread. It follows no redirect, so the key reaches the configured host only,
// and only over HTTPS or to this computer. Nothing is retried and nothing is kept between calls.
class DispatchGatewayClient {
public:
    using GatewayError = DispatchGatewayError;

    static constexpr const char* useCase = "light";
    static constexpr const char* featureTag = "dispatch";
    static constexpr int timeoutMilliseconds = 30'000;
    // Characters (as the user perceives them) of an error answer's body that are kept.
    static constexpr qsizetype errorBodyCharacters = 300;

    struct Gateway {
        // The gateway's ai-config call address.
        QUrl endpoint;
        // The shared network session; it must outlive every call.
        QNetworkAccessManager* session = nullptr;
    };

    DispatchGatewayClient(QString apiKey, Gateway gateway);

    // The reply's "text" exactly as received. Throws DispatchGatewayError, GatewayTransferError
    // for a call that got no HTTP answer, or CancellationError.
    QCoro::Task<QString> complete(QString systemPrompt, QString userContent,
                                  CancellationToken cancellation = {}) const;

    static QJsonObject requestBody(const QString& systemPrompt, const QString& userContent);
    // The POST as sent: the two headers, no redirects, a 30 s transfer timeout.
    static QNetworkRequest httpRequest(const QUrl& endpoint, const QString& apiKey);

private:
    QString m_apiKey;
    QUrl m_endpoint;
    QPointer<QNetworkAccessManager> m_session;
};

} // namespace pelicarte
