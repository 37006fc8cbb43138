#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One tag attached to one tmux session.
struct SessionTag {
    QUuid tagId;
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName; // absent for the default socket
    QDateTime taggedAt;

    bool operator==(const SessionTag&) const = default;

    // Tag id, server id, socket (empty when absent) and session name joined by "|": the same tag
    // on the same session has one identity whatever the times.
    QString id() const;

    QJsonObject toJson() const;
    static SessionTag fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const SessionTag& tag, size_t seed = 0);

} // namespace pelicarte
