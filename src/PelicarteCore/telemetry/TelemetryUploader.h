#pragma once

#include "PelicarteCore/telemetry/TelemetryUploading.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

namespace pelicarte {

// Posts one encoded payload to the intake and judges the reply by its status alone. Redirects
// are never followed, so nothing reaches any host but the configured one.
class TelemetryUploader final : public TelemetryUploading {
public:
    explicit TelemetryUploader(QUrl endpoint,
                               std::chrono::milliseconds timeout = std::chrono::seconds(15));

    QCoro::Task<TelemetryUploadOutcome> upload(QByteArray payload) override;

    // 0 stands for a reply that was not HTTP.
    static TelemetryUploadOutcome outcomeForStatus(int status);

private:
    const QUrl m_endpoint;
    const std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_network;
};

} // namespace pelicarte
