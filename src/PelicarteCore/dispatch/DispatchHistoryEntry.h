#pragma once

#include "PelicarteCore/model/ValueHash.h"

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

inline size_t qHash(const DispatchHistoryEntry& entry, size_t seed = 0) {
    return ValueHash(seed)
        .add(entry.id)
        .add(entry.originalRequest)
        .add(entry.cleanedRequest)
        .add(entry.destinationLabel)
        .add(entry.createdNewSession)
        .add(entry.rationale)
        .add(entry.failureMessage)
        .result();
}

} // namespace pelicarte
