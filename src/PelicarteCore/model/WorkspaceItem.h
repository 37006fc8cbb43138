#pragma once

#include "PelicarteCore/model/PaneLayout.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/ValueHash.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace pelicarte {

class JsonWriter;

// One tmux session filed in a workspace, with what the program remembers of it.
struct WorkspaceItem {
    QUuid id;
    QUuid serverId;
    QString tmuxSessionName;
    // Absent, empty and "default" all mean tmux's default socket.
    std::optional<QString> socketName;
    std::optional<PaneLayout> layout;
    std::optional<QString> cachedTitle;
    std::optional<QString> claudeConversationId;
    std::optional<ProviderSessionRef> providerSessionRef;

    bool operator==(const WorkspaceItem&) const = default;
    auto fields() const {
        return std::tie(id, serverId, tmuxSessionName, socketName, layout, cachedTitle,
                        claudeConversationId, providerSessionRef);
    }

    // The stored form, written straight to bytes or as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static WorkspaceItem fromJson(const QJsonObject& object); // throws json::DecodeError
};

inline size_t qHash(const WorkspaceItem& item, size_t seed = 0) {
    return hashFields(item, seed);
}

} // namespace pelicarte
