// The settings backup's document: taken from this device, restored over it, or merged into it.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SettingsSyncPayload.h"
#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include <algorithm>
#include <functional>
#include <vector>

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

// The saved servers by id; the first of two with one id wins.
QHash<QUuid, const Server*> syncServersById(const QList<Server>& servers) {
    QHash<QUuid, const Server*> byId;
    byId.reserve(servers.size());
    for (const Server& server : servers)
        if (!byId.contains(server.id))
            byId.insert(server.id, &server);
    return byId;
}

// Adds the identities of the workspace's items whose servers are saved.
void syncAddItemHashes(const Workspace& workspace, const QHash<QUuid, const Server*>& servers,
                       QSet<QString>& hashes) {
    for (const WorkspaceItem& item : workspace.items)
        if (const Server* server = servers.value(item.serverId))
            hashes.insert(WorkspaceSyncHash::session(server->hostname, server->port,
                                                     server->username, item.tmuxSessionName,
                                                     item.socketName));
}

// The other launchers' commands, trimmed, without blanks and repeats; the default launcher's
// command does not count as seen.
QStringList syncAlternateCommands(const QList<TerminalLauncher>& launchers,
                                  const std::optional<QUuid>& defaultId) {
    QSet<QString> seen;
    QStringList commands;
    for (const TerminalLauncher& launcher : launchers) {
        if (defaultId && launcher.id == *defaultId)
            continue;
        const QString command = launcher.command.trimmed();
        if (command.isEmpty() || seen.contains(command))
            continue;
        seen.insert(command);
        commands.append(command);
    }
    return commands;
}

// Writes a restored list through its store and remembers how to write the previous one back.
template <typename T>
void syncWriteRestoredList(const std::shared_ptr<ListStoring<T>>& store, const QList<T>& previous,
                           const QList<T>& restored, std::vector<std::function<void()>>& undo) {
    if (!store)
        return;
    store->saveAll(restored);
    undo.emplace_back([store, previous] { store->saveAll(previous); });
}

} // namespace

SettingsSyncPayload AppModel::snapshotSettingsForSync() const {
    const Preferences& prefs = preferences();
    const std::optional<TerminalLauncher> defaultOne = preferences().defaultLauncher();
    const std::optional<QUuid> defaultId = prefs.defaultLauncherId.get();
    SettingsSyncPayload payload;
    payload.schemaVersion = SettingsSyncPayload::currentSchemaVersion;
    payload.tags = curation().tags.get();
    payload.cannedPrompts = curation().cannedPrompts.get();
    payload.steeringPrompts = steering().steeringPrompts.get();
    payload.defaultNewTerminalCommand = defaultOne ? defaultOne->command : QString();
    payload.steeringModelName = steering().steeringModelName.get();
    payload.steeringEscalationEnabled = steering().steeringEscalationEnabled.get();
    payload.autoFileSessionsEnabled = prefs.autoFileSessionsEnabled.get();
    payload.autoNameUnnamedSessionsEnabled = prefs.autoNameUnnamedSessionsEnabled.get();
    payload.workspaces = snapshotWorkspacesForSync();
    payload.notifyOnSessionReady = prefs.notifyOnSessionReady.get();
    payload.notifyOnSessionStuck = prefs.notifyOnSessionStuck.get();
    payload.notifyOnDoSomethingForMe = prefs.notifyOnDoSomethingForMe.get();
    payload.notifyOnSessionExited = prefs.notifyOnSessionExited.get();
    payload.notifyOnSessionQuestion = prefs.notifyOnSessionQuestion.get();
    payload.autoResumeExitedAgents = prefs.autoResumeExitedAgents.get();
    payload.alternateNewTerminalCommands = syncAlternateCommands(
        prefs.terminalLaunchers.get(), defaultOne ? std::optional(defaultOne->id) : std::nullopt);
    payload.terminalLaunchers = prefs.terminalLaunchers.get();
    payload.defaultLauncherId = defaultId ? json::uuidText(*defaultId) : QString();
    return payload;
}

// A workspace travels with the sessions filed in it on saved servers and the ones it still
// expects, sorted.
QList<SyncedWorkspace> AppModel::snapshotWorkspacesForSync() const {
    const QHash<QUuid, const Server*> servers = syncServersById(sessionDirectory().servers.get());
    QList<SyncedWorkspace> synced;
    synced.reserve(workspaceList().workspaces.get().size());
    for (const Workspace& workspace : workspaceList().workspaces.get()) {
        const QStringList pending = workspace.syncedSessionHashes.value_or(QStringList());
        QSet<QString> hashes(pending.cbegin(), pending.cend());
        syncAddItemHashes(workspace, servers, hashes);
        synced.append({workspace.name, workspace.sortIndex, ascending(hashes.values())});
    }
    return synced;
}

void AppModel::applySyncedSettings(const SettingsSyncPayload& payload,
                                   const QSet<QString>& absentMembers) {
    const auto restoredOr = [&absentMembers](const char* member, const auto& local,
                                             const auto& backedUp) {
        return absentMembers.contains(QLatin1String(member)) ? local : backedUp;
    };
    const QList<Tag> tags = restoredOr("tags", curation().tags.get(), payload.tags);
    const QList<CannedPrompt> prompts =
        restoredOr("cannedPrompts", curation().cannedPrompts.get(), payload.cannedPrompts);
    const QList<SteeringPrompt> steeringPrompts =
        restoredOr("steeringPrompts", steering().steeringPrompts.get(), payload.steeringPrompts);
    Preferences::LaunchersAtLaunch launchers;
    if (!payload.terminalLaunchers.isEmpty()) {
        const std::optional<QUuid> named = json::uuidFromText(payload.defaultLauncherId);
        const bool known =
            named &&
            std::any_of(payload.terminalLaunchers.cbegin(), payload.terminalLaunchers.cend(),
                        [&](const TerminalLauncher& launcher) { return launcher.id == *named; });
        launchers = {payload.terminalLaunchers,
                     known ? named : std::optional(payload.terminalLaunchers.first().id)};
    } else {
        launchers = Preferences::resolveLaunchersAtLaunch(
            {.savedListData = std::nullopt,
             .savedDefaultIdString = std::nullopt,
             .legacyDefaultCommand = payload.defaultNewTerminalCommand,
             .legacyAlternateCommands = payload.alternateNewTerminalCommands});
    }

    // Nothing is published until every list is written; a failed write puts back the ones
    // already written, so memory and disk keep the local settings.
    std::vector<std::function<void()>> undo;
    try {
        syncWriteRestoredList(m_dependencies.tagStore, curation().tags.get(), tags, undo);
        syncWriteRestoredList(m_dependencies.cannedPromptsStore, curation().cannedPrompts.get(),
                              prompts, undo);
        syncWriteRestoredList(m_dependencies.steeringPromptStore, steering().steeringPrompts.get(),
                              steeringPrompts, undo);
    } catch (const std::exception& error) {
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
            try {
                (*step)();
            } catch (const std::exception&) {
            }
        }
        throw std::runtime_error(QStringLiteral("Couldn't save the restored settings: %1")
                                     .arg(QString::fromUtf8(error.what()))
                                     .toStdString());
    }

    curation().tags.set(tags);
    curation().cannedPrompts.set(prompts);
    steering().steeringPrompts.set(steeringPrompts);
    Preferences& prefs = preferences();
    prefs.terminalLaunchers.set(launchers.launchers);
    prefs.defaultLauncherId.set(launchers.defaultId);
    if (!payload.steeringModelName.isEmpty())
        steering().steeringModelName.set(payload.steeringModelName);
    steering().steeringEscalationEnabled.set(payload.steeringEscalationEnabled);
    prefs.autoFileSessionsEnabled.set(payload.autoFileSessionsEnabled);
    prefs.autoNameUnnamedSessionsEnabled.set(payload.autoNameUnnamedSessionsEnabled);
    prefs.notifyOnSessionReady.set(payload.notifyOnSessionReady);
    prefs.notifyOnSessionStuck.set(payload.notifyOnSessionStuck);
    prefs.notifyOnDoSomethingForMe.set(payload.notifyOnDoSomethingForMe);
    prefs.notifyOnSessionExited.set(payload.notifyOnSessionExited);
    prefs.notifyOnSessionQuestion.set(payload.notifyOnSessionQuestion);
    prefs.autoResumeExitedAgents.set(payload.autoResumeExitedAgents);
    mergeSyncedWorkspaces(payload.workspaces);
}

void AppModel::mergeTagsAdditively(const QList<Tag>& incoming) {
    mergeAdditively(curation().tags, incoming, m_dependencies.tagStore);
}

void AppModel::mergeCannedPromptsAdditively(const QList<CannedPrompt>& incoming) {
    mergeAdditively(curation().cannedPrompts, incoming, m_dependencies.cannedPromptsStore);
}

void AppModel::mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& incoming) {
    mergeAdditively(steering().steeringPrompts, incoming, m_dependencies.steeringPromptStore);
}

// Workspaces match by name whatever its letter case; a matched one only learns the backup's
// sessions it does not hold yet as pending, and an unmatched entry becomes a new workspace.
void AppModel::mergeSyncedWorkspaces(const QList<SyncedWorkspace>& incoming) {
    if (incoming.isEmpty())
        return;
    QList<Workspace> list = workspaceList().workspaces.get();
    const QDateTime now = m_dependencies.clock();
    const QHash<QUuid, const Server*> servers = syncServersById(sessionDirectory().servers.get());
    // The first workspace of each name, whatever its letter case, new ones included.
    QHash<QString, qsizetype> byName;
    for (qsizetype index = list.size() - 1; index >= 0; --index)
        byName.insert(list[index].name.toCaseFolded(), index);
    bool changed = false;
    for (const SyncedWorkspace& entry : incoming) {
        const QString folded = entry.name.toCaseFolded();
        const qsizetype found = byName.value(folded, -1);
        if (found >= 0) {
            const Workspace& match = std::as_const(list)[found];
            QSet<QString> filed;
            syncAddItemHashes(match, servers, filed);
            const QStringList held = match.syncedSessionHashes.value_or(QStringList());
            QSet<QString> pending(held.cbegin(), held.cend());
            for (const QString& hash : entry.itemHashes)
                if (!filed.contains(hash))
                    pending.insert(hash);
            const QStringList merged = ascending(pending.values());
            if (merged == held)
                continue;
            list[found].syncedSessionHashes = unlessEmpty(merged);
            changed = true;
            continue;
        }
        byName.insert(folded, list.size());
        list.append(Workspace{.id = QUuid::createUuid(),
                              .name = entry.name,
                              .items = {},
                              .sortIndex = entry.sortIndex >= 0
                                               ? entry.sortIndex
                                               : WorkspaceList::nextWorkspaceSortIndex(list),
                              .createdAt = now,
                              .updatedAt = now,
                              .syncedSessionHashes = unlessEmpty(ascending(entry.itemHashes))});
        changed = true;
    }
    if (!changed)
        return;
    workspaceList().workspaces.set(list);
    workspaceList().saveWorkspaces();
    for (const QUuid& serverId : sessionDirectory().sessionsByServerId.get().keys())
        workspaceList().fileSessionsBySyncedHash(serverId);
}

} // namespace pelicarte
