/*
 * Returns a copy of a diagnostic with host and port filled in; the original and the other fields
 * stay unchanged.
 */
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"

namespace pelicarte {

ConnectionDiagnostic ConnectionDiagnostic::withEndpoint(const QString& endpointHost,
                                                        int endpointPort) const {
    ConnectionDiagnostic copy = *this;
    copy.host = endpointHost;
    copy.port = endpointPort;
    return copy;
}

} // namespace pelicarte
