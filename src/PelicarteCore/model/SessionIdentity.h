#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A live session as a value: server, tmux session name and socket name. An absent socket and an
// empty socket name are different identities.
struct SessionIdentity {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    bool operator==(const SessionIdentity&) const = default;
};

size_t qHash(const SessionIdentity& identity, size_t seed = 0);

} // namespace pelicarte
