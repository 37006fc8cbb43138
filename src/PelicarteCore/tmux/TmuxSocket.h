#pragma once

#include "PelicarteCore/model/Workspace.h"

#include <QString>

#include <optional>

namespace pelicarte::TmuxSocket {

// The name of tmux's own default server socket.
inline const QString defaultName = QStringLiteral("default");

// Absent, empty and "default" all mean tmux's default server.
inline bool isDefault(const std::optional<QString>& socketName) {
    return !Workspace::canonicalSocket(socketName);
}

// How listings write a socket back: "default" or empty becomes absent.
inline std::optional<QString> fromField(const QString& field) {
    return Workspace::canonicalSocket(field);
}

} // namespace pelicarte::TmuxSocket
