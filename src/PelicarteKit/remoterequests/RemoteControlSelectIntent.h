#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The local remote-control channel's request to show a session in a main window. Each request
// carries the previous token plus one, so windows tell a new request from one they handled.
struct RemoteControlSelectIntent {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;
    std::optional<QString> title;
    qint64 token = 0;

    bool operator==(const RemoteControlSelectIntent&) const = default;
};

} // namespace pelicarte
