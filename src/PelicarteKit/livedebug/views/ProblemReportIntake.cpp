/*
 * Hands each report to DiagnosticsUploader together with the network access and address given at
 * construction.
 */
#include "PelicarteKit/livedebug/views/ProblemReportIntake.h"

#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"

namespace pelicarte {

QCoro::Task<QString> ProblemReportIntake::upload(ProblemReport report) {
    return DiagnosticsUploader::upload(std::move(report), m_network, m_address);
}

} // namespace pelicarte
