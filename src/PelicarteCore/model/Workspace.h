#pragma once

#include "PelicarteCore/model/WorkspaceItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

class JsonWriter;

// A user-made, named group of tmux sessions.
struct Workspace {
    // Maps a server id to the text under which items count as one session (the application
    // model uses the server's endpoint, so two saved servers for one endpoint merge).
    using ServerKey = std::function<QString(const QUuid&)>;

    QUuid id;
    QString name;
    QList<WorkspaceItem> items;
    qint64 sortIndex = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Workspace-sync hashes recorded by a settings restore.
    std::optional<QList<QString>> syncedSessionHashes;

    bool operator==(const Workspace&) const = default;

    // Normalises every item (cleaned title, default socket as absent) and merges items naming the
    // same session into the first one, keeping first-appearance order.
    static QList<WorkspaceItem> deduplicatedItems(const QList<WorkspaceItem>& items,
                                                  const ServerKey& serverKey);
    // The one fold of a tmux socket name: absent, empty and "default" all name tmux's default
    // socket and give no value; any other name comes back unchanged.
    static std::optional<QString> canonicalSocket(const std::optional<QString>& socketName);
    // A copy whose items are deduplicated; updatedAt stays as it was.
    Workspace deduplicatingItems(const ServerKey& serverKey) const;

    // The stored form, written straight to bytes or as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static Workspace fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const Workspace& workspace, size_t seed = 0);

} // namespace pelicarte
