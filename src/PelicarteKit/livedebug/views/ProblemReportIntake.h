#pragma once

#include "PelicarteKit/diagnostics/ProblemReportUploading.h"

#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace pelicarte {

// Uploads each report to the intake at address over a network access the caller keeps alive.
class ProblemReportIntake final : public ProblemReportUploading {
public:
    ProblemReportIntake(QNetworkAccessManager& network, std::optional<QUrl> address)
        : m_network(network), m_address(std::move(address)) {}
    QCoro::Task<QString> upload(ProblemReport report) override;

private:
    QNetworkAccessManager& m_network;
    const std::optional<QUrl> m_address;
};

} // namespace pelicarte
