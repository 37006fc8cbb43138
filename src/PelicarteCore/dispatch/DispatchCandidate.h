#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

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
    QJsonObject toJson() const;
    static DispatchCandidate fromJson(const QJsonObject& object);
};

size_t qHash(const DispatchCandidate& candidate, size_t seed = 0);

} // namespace pelicarte
