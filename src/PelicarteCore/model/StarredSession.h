#pragma once

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/ValueHash.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace pelicarte {

// A favourite session, with an optional rank and a snapshot of what was last known while it
// was live, so it can be shown and reopened after its tmux session has gone.
struct StarredSession {
    QUuid serverId;
    QString tmuxSessionName;
    std::optional<QString> socketName;
    QDateTime starredAt;
    std::optional<qint64> priority = std::nullopt; // lower first
    std::optional<QString> claudeConversationId = std::nullopt;
    std::optional<ProviderSessionRef> providerSessionRef = std::nullopt;
    std::optional<QString> ownerUser = std::nullopt;
    std::optional<QString> lastTitle = std::nullopt;
    std::optional<QString> launcherCommand = std::nullopt;
    std::optional<QDateTime> lastSeenConnected = std::nullopt;

    bool operator==(const StarredSession&) const = default;
    auto fields() const {
        return std::tie(serverId, tmuxSessionName, socketName, starredAt, priority,
                        claudeConversationId, providerSessionRef, ownerUser, lastTitle,
                        launcherCommand, lastSeenConnected);
    }

    static QString rowId(const QUuid& serverId, const std::optional<QString>& socketName,
                         const QString& tmuxSessionName);
    QString id() const { return rowId(serverId, socketName, tmuxSessionName); }

    QJsonObject toJson() const;
    static StarredSession fromJson(const QJsonObject& object); // throws json::DecodeError
};

inline size_t qHash(const StarredSession& session, size_t seed = 0) {
    return hashFields(session, seed);
}

} // namespace pelicarte
