#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A title remembered for one tmux session, so it shows again after a restart.
struct PersistedSessionTitle {
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName;
    QString title;
    QDateTime updatedAt;

    bool operator==(const PersistedSessionTitle&) const = default;
    QJsonObject toJson() const;
    static PersistedSessionTitle fromJson(const QJsonObject& object);
};

} // namespace pelicarte
