#pragma once

#include "PelicarteCore/model/SessionNavigationTarget.h"

namespace pelicarte {

// The drag item of the computed session groups: dropped on a workspace it files the session there
// as well, leaving it in its other workspaces. Same fields and JSON form as a navigation target,
// but a type of its own, so neither is ever taken for the other.
struct AdditiveSessionTarget {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    bool operator==(const AdditiveSessionTarget&) const = default;

    QJsonObject toJson() const;
    // Throws json::DecodeError, as SessionNavigationTarget::fromJson.
    static AdditiveSessionTarget fromJson(const QJsonObject& object);
};

size_t qHash(const AdditiveSessionTarget& target, size_t seed = 0);

} // namespace pelicarte
