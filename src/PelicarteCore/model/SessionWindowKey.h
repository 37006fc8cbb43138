#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The value a session window is opened, recognised and restored with. Two keys for one session
// with different titles are different values (different windows) that share one id().
struct SessionWindowKey {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;

    // "<SERVER-UUID>|<socket or nothing>|<session>": the text of a saved window's identity and of
    // a pane's identity, so the three compare directly.
    QString id() const;

    bool operator==(const SessionWindowKey&) const = default;
    // Absent socket name and title are left out, never written as null.
    QJsonObject toJson() const;
    // Requires "serverId" (a UUID) and "sessionName"; throws json::DecodeError.
    static SessionWindowKey fromJson(const QJsonObject& object);
};

size_t qHash(const SessionWindowKey& key, size_t seed = 0);

} // namespace pelicarte
