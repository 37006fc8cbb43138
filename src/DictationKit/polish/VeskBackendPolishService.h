#pragma once

#include "DictationKit/polish/DictationPolishService.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

namespace dictation {

// The speech service's polish endpoint. Throws PolishTransferError without an answer, the
// DomainError "DictationPolish" -1 for any status but 200, and json::DecodeError for a 200
// without a "polished" text.
class VeskBackendPolishService : public DictationPolishService {
public:
    static constexpr const char* polishPath = "/api/v1/dictation/polish";
    static constexpr int transferTimeoutMs = 2000;

    VeskBackendPolishService(QUrl baseURL, QString sessionToken, QNetworkAccessManager& urlSession);

    using DictationPolishService::polish;
    QCoro::Task<DictationPolishResult> polish(QString text,
                                              std::optional<QString> context) override;

    static QJsonObject requestBody(const QString& text, const std::optional<QString>& context);

private:
    const QUrl baseURL_;
    const QString sessionToken_;
    const QPointer<QNetworkAccessManager> urlSession_;
};

} // namespace dictation
