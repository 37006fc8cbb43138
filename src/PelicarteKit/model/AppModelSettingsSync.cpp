// The additive merges of a settings backup into this device's lists.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SettingsSyncPayload.h"
#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include <algorithm>

namespace pelicarte {

namespace {

// Appends, as one change, the incoming entries whose ids the list did not hold, then saves the
// list; a local entry always wins over an incoming one with its id. A failed save keeps the
// merged list in memory for the next save to write.
template <typename T>
void mergeAdditively(Published<QList<T>>& list, const QList<T>& incoming,
                     const std::shared_ptr<ListStoring<T>>& store) {
    QSet<QUuid> known;
    for (const T& entry : list.get())
        known.insert(entry.id);
    QList<T> picked;
    for (const T& entry : incoming)
        if (!known.contains(entry.id))
            picked.append(entry);
    if (picked.isEmpty())
        return;
    list.modify([&](QList<T>& entries) { entries.append(picked); });
    if (!store)
        return;
    try {
        store->saveAll(list.get());
    } catch (const std::exception&) {
    }
}

QStringList ascending(QStringList hashes) {
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

std::optional<QStringList> unlessEmpty(QStringList hashes) {
    return hashes.isEmpty() ? std::nullopt : std::optional(std::move(hashes));
}

} // namespace

void AppModel::mergeTagsAdditively(const QList<Tag>& incoming) {
    mergeAdditively(curation().tags, incoming, m_dependencies.tagStore);
}

void AppModel::mergeCannedPromptsAdditively(const QList<CannedPrompt>& incoming) {
    mergeAdditively(curation().cannedPrompts, incoming, m_dependencies.cannedPromptsStore);
}

void AppModel::mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& incoming) {
    mergeAdditively(steering().steeringPrompts, incoming, m_dependencies.steeringPromptStore);
}

QSet<QString> AppModel::currentItemHashes(const Workspace& workspace) const {
    QSet<QString> hashes;
    for (const WorkspaceItem& item : workspace.items)
        if (const Server* server = savedServer(item.serverId))
            hashes.insert(WorkspaceSyncHash::session(server->hostname, server->port,
                                                     server->username, item.tmuxSessionName,
                                                     item.socketName));
    return hashes;
}

// Workspaces match by name whatever its letter case; a matched one only learns the backup's
// sessions it does not hold yet as pending, and an unmatched entry becomes a new workspace.
void AppModel::mergeSyncedWorkspaces(const QList<SyncedWorkspace>& incoming) {
    if (incoming.isEmpty())
        return;
    QList<Workspace> list = workspaceList().workspaces.get();
    const QDateTime now = m_dependencies.clock();
    bool changed = false;
    for (const SyncedWorkspace& entry : incoming) {
        const auto match = std::find_if(list.begin(), list.end(), [&](const Workspace& workspace) {
            return workspace.name.compare(entry.name, Qt::CaseInsensitive) == 0;
        });
        if (match != list.end()) {
            const QSet<QString> filed = currentItemHashes(*match);
            const QStringList held = match->syncedSessionHashes.value_or(QStringList());
            QSet<QString> pending(held.cbegin(), held.cend());
            for (const QString& hash : entry.itemHashes)
                if (!filed.contains(hash))
                    pending.insert(hash);
            const QStringList merged = ascending(pending.values());
            if (merged == held)
                continue;
            match->syncedSessionHashes = unlessEmpty(merged);
            changed = true;
            continue;
        }
        list.append(Workspace{.id = QUuid::createUuid(),
                              .name = entry.name,
                              .items = {},
                              .sortIndex = entry.sortIndex >= 0 ? entry.sortIndex
                                                                : nextWorkspaceSortIndex(list),
                              .createdAt = now,
                              .updatedAt = now,
                              .syncedSessionHashes = unlessEmpty(ascending(entry.itemHashes))});
        changed = true;
    }
    if (!changed)
        return;
    workspaceList().workspaces.set(list);
    saveWorkspaces();
    for (const QUuid& serverId : sessionDirectory().sessionsByServerId.get().keys())
        fileSessionsBySyncedHash(serverId);
}

} // namespace pelicarte
