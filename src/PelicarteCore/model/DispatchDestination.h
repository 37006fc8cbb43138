#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session the user marked as a preferred target for Dispatch.
struct DispatchDestination {
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName;
    QDateTime markedAt;

    QString id() const;

    bool operator==(const DispatchDestination&) const = default;
    QJsonObject toJson() const;
    static DispatchDestination fromJson(const QJsonObject& object);
};

size_t qHash(const DispatchDestination& destination, size_t seed = 0);

} // namespace pelicarte
