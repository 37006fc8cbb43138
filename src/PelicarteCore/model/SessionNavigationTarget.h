#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session to show in a window's detail stack: what open, adopt and switch requests carry, the
// payload of the session route and the drag item that moves a session between workspaces. Two
// targets differing only in title are different values.
struct SessionNavigationTarget {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    bool operator==(const SessionNavigationTarget&) const = default;

    // Absent socket name and title are left out, never written as null or empty.
    QJsonObject toJson() const;
    // Requires "serverId" (a UUID) and "sessionName"; null optionals read as absent. Throws
    // json::DecodeError.
    static SessionNavigationTarget fromJson(const QJsonObject& object);
};

// Fed in order: server id, session name, then per optional a presence byte and the text.
size_t qHash(const SessionNavigationTarget& target, size_t seed = 0);

} // namespace pelicarte
