#pragma once

#include "PelicarteCore/telemetry/TelemetryUploadOutcome.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace pelicarte {

// Posts one encoded payload to the intake and judges the reply by its status alone. Redirects
// are never followed, so nothing reaches any host but the configured one.
class TelemetryUploader {
public:
    using Function = std::function<QCoro::Task<TelemetryUploadOutcome>(QByteArray)>;

    explicit TelemetryUploader(QUrl endpoint,
                               std::chrono::milliseconds timeout = std::chrono::seconds(15));

    QCoro::Task<TelemetryUploadOutcome> upload(QByteArray payload);

    // 0 stands for a reply that was not HTTP.
    static TelemetryUploadOutcome outcomeForStatus(int status);
    // Keeps the uploader alive for as long as any copy of the function lives.
    static Function function(QUrl endpoint,
                             std::chrono::milliseconds timeout = std::chrono::seconds(15));

private:
    const QUrl m_endpoint;
    const std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_network;
};

} // namespace pelicarte
