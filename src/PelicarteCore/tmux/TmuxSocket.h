#pragma once

#include <QString>

#include <optional>

namespace pelicarte::TmuxSocket {

// The name of tmux's own default server socket.
inline const QString defaultName = QStringLiteral("default");

// Absent, empty and "default" all mean tmux's default server.
inline bool isDefault(const std::optional<QString>& socketName) {
    return !socketName || socketName->isEmpty() || *socketName == defaultName;
}

// How listings write a socket back: "default" or empty becomes absent.
inline std::optional<QString> fromField(const QString& field) {
    if (field.isEmpty() || field == defaultName) {
        return std::nullopt;
    }
    return field;
}

} // namespace pelicarte::TmuxSocket
