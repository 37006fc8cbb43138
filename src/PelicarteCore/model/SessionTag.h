#pragma once

#include "PelicarteCore/model/ValueHash.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace pelicarte {

// One tag attached to one tmux session.
struct SessionTag {
    QUuid tagId;
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName; // absent for the default socket
    QDateTime taggedAt;

    bool operator==(const SessionTag&) const = default;
    auto fields() const { return std::tie(tagId, serverId, tmuxSessionName, socketName, taggedAt); }

    // Tag id, server id, socket (empty when absent) and session name joined by "|": the same tag
    // on the same session has one identity whatever the times.
    QString id() const;

    QJsonObject toJson() const;
    static SessionTag fromJson(const QJsonObject& object); // throws json::DecodeError
};

inline size_t qHash(const SessionTag& tag, size_t seed = 0) {
    return hashFields(tag, seed);
}

} // namespace pelicarte
