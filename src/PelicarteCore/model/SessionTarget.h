#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session as a window request or a drag carries it. Kind only tells apart the target types that
// share these fields and this JSON form, so that none is ever taken for another. Two targets
// differing only in title are different values.
template <typename Kind> struct SessionTarget {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    bool operator==(const SessionTarget&) const = default;

    // Absent socket name and title are left out, never written as null or empty.
    QJsonObject toJson() const;
    // Requires "serverId" (a UUID) and "sessionName"; null optionals read as absent. Throws
    // json::DecodeError.
    static SessionTarget fromJson(const QJsonObject& object);
};

// Fed in order: server id, session name, then per optional a presence byte and the text.
template <typename Kind> size_t qHash(const SessionTarget<Kind>& target, size_t seed = 0);

} // namespace pelicarte
