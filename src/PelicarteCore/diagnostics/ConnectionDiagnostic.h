#pragma once

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"

#include <QString>

#include <optional>

namespace pelicarte {

// A failure translated for the user: a sentence, what to try, and the raw text as detail.
struct ConnectionDiagnostic {
    ConnectionFailureCategory category = ConnectionFailureCategory::other;
    QString userFacingMessage;
    std::optional<QString> suggestedAction;
    std::optional<QString> technicalDetail;
    std::optional<QString> host;
    std::optional<int> port;

    bool operator==(const ConnectionDiagnostic&) const = default;

    ConnectionDiagnostic withEndpoint(const QString& endpointHost, int endpointPort) const;
};

} // namespace pelicarte
