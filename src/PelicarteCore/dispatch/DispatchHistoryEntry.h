#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One finished Dispatch request as the Dispatch window lists it; kept in memory only.
struct DispatchHistoryEntry {
    QUuid id;
    QString originalRequest;
    // Empty for a request that failed before the model answered.
    QString cleanedRequest;
    // "—" when the request went nowhere.
    QString destinationLabel;
    bool createdNewSession = false;
    std::optional<QString> rationale;
    std::optional<QString> failureMessage;

    bool operator==(const DispatchHistoryEntry&) const = default;
};

} // namespace pelicarte
