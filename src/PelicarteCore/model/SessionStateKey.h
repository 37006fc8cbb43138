#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The key of the model's per-session maps. An absent socket (the server's default) and an empty
// socket name are different keys, though they share one identity string.
struct SessionStateKey {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const SessionStateKey&) const = default;

    // "<SERVER UUID>|<socket>|<session>": the one text under which a session is saved and
    // compared outside the model's maps.
    QString identity() const;
};

size_t qHash(const SessionStateKey& key, size_t seed = 0);

} // namespace pelicarte
