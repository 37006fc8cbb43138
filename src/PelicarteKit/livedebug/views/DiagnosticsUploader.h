#pragma once

#include "PelicarteKit/diagnostics/ProblemReportUploading.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pelicarte {

// Posts a user's problem report to the maker's intake and returns the reference number it gives.
namespace DiagnosticsUploader {

inline constexpr std::chrono::milliseconds defaultTimeout{30000};

using Report = ProblemReport;

// The intake's address as the build configures it, or nothing when it is neither HTTPS nor HTTP
// to this computer.
std::optional<QUrl> endpoint();
// The report's JSON body: the four texts with "source" "user_report" and "severity" "info".
QByteArray body(const Report& report);

// Throws DiagnosticsUploadError when the intake answers without a reference number, and
// DiagnosticsTransferError when the report could not be carried (an unusable address included).
QCoro::Task<QString> upload(Report report, QNetworkAccessManager& network,
                            std::optional<QUrl> address = endpoint(),
                            std::chrono::milliseconds timeout = defaultTimeout);

// The model's delivery of problem reports: upload() to the build's intake over one network
// access manager of the process.
std::shared_ptr<ProblemReportUploading> production();

} // namespace DiagnosticsUploader

} // namespace pelicarte
