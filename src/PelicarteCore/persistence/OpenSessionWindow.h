#pragma once

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A session window that was open, as saved for reopening at the next launch.
struct OpenSessionWindow {
    QUuid serverId;
    QString sessionName;
    // Absent means the default socket.
    std::optional<QString> socketName;
    std::optional<QString> title;
    std::optional<QString> claudeConversationId;
    std::optional<ProviderSessionRef> providerSessionRef;

    // "<SERVER-UUID>|<socket or nothing>|<session>": keys session windows everywhere.
    QString identity() const;
    // The key its window is reopened with: the conversation and provider references stay behind.
    SessionWindowKey windowKey() const;
    // Same server and the same agent conversation, though the tmux session may have been renamed
    // or recreated. Symmetric.
    bool isSameUnderlyingSession(const OpenSessionWindow& other) const;

    bool operator==(const OpenSessionWindow&) const = default;
    QJsonObject toJson() const;
    static OpenSessionWindow fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const OpenSessionWindow& window, size_t seed = 0);

} // namespace pelicarte
