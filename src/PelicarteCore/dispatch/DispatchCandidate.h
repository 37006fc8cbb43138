#pragma once

#include "PelicarteCore/model/ValueHash.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace pelicarte {

// One session offered to the dispatch router.
struct DispatchCandidate {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    QString displayName;
    std::optional<QString> workspaceName;
    std::optional<QString> workingDirectory;
    bool isPreferredDestination = false;
    // Position in the recently used list; lower sorts first, absent means not recently used.
    std::optional<qint64> recencyRank;

    QString id() const;

    bool operator==(const DispatchCandidate&) const = default;
    auto fields() const {
        return std::tie(serverId, sessionName, socketName, displayName, workspaceName,
                        workingDirectory, isPreferredDestination, recencyRank);
    }
    QJsonObject toJson() const;
    static DispatchCandidate fromJson(const QJsonObject& object);
};

inline size_t qHash(const DispatchCandidate& candidate, size_t seed = 0) {
    return hashFields(candidate, seed);
}

} // namespace pelicarte
