#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A tmux session the user used, and when. Readers decide order and limits from lastUsedAt.
struct RecentlyUsedSession {
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName;
    QDateTime lastUsedAt;

    bool operator==(const RecentlyUsedSession&) const = default;

    // Server id, socket and session name joined by "|", like a starred session's row id.
    QString id() const;

    QJsonObject toJson() const;
    static RecentlyUsedSession fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const RecentlyUsedSession& session, size_t seed = 0);

} // namespace pelicarte
