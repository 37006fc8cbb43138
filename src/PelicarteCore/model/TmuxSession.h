#pragma once

#include "PelicarteCore/model/ValueHash.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <tuple>

namespace pelicarte {

// One tmux session as listed on a server; the holder knows which server.
struct TmuxSession {
    QString name;
    std::optional<QString> socketName;
    qint64 windowCount = 0;
    bool isAttached = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastActivityAt;
    std::optional<QString> title;
    std::optional<QString> currentCommand;
    // tmux's own id of the session ("$3"), unique on its server for the server's lifetime.
    std::optional<QString> tmuxId;

    bool operator==(const TmuxSession&) const = default;
    auto fields() const {
        return std::tie(name, socketName, windowCount, isAttached, createdAt, lastActivityAt, title,
                        currentCommand, tmuxId);
    }

    // "<socket>::<name>" when the socket is present and not empty, else the name. The socket is
    // taken as given, so "default" differs from an absent socket.
    QString id() const;
    // The title when present and not empty, else the session name.
    QString displayName() const;

    QJsonObject toJson() const;
    static TmuxSession fromJson(const QJsonObject& object); // throws json::DecodeError
};

inline size_t qHash(const TmuxSession& session, size_t seed = 0) {
    return hashFields(session, seed);
}

} // namespace pelicarte
