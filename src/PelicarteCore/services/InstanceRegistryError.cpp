/*
 * Carries the reason the registry failed, both as the exception's what() and as text, and words it
 * for the user and the log.
 */
#include "PelicarteCore/services/InstanceRegistryError.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <cstdio>

namespace pelicarte {

InstanceRegistryError::InstanceRegistryError(const QString& reason)
    : std::runtime_error(reason.toStdString()), m_reason(reason) {}

QString InstanceRegistryError::message() const {
    return QStringLiteral("Pelicarte could not check for another running copy: ") + m_reason;
}

void InstanceRegistryError::report() const {
    DiagnosticLog::shared().error(QStringLiteral("lifecycle"), message());
    // Converted to the locale's encoding, which standard error is expected to use.
    std::fprintf(stderr, "%s\n", message().toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace pelicarte
