/*
 * Turns the device's settings into one payload for the account, lays such a payload back, and
 * starts an automatic backup after settings change. A restore writes its lists to disk first and
 * publishes them afterwards, whereas the sync at launch only adds entries missing here. Sessions
 * travel as hashes and wait as pending on a workspace until they can be filed. CloudBackup does
 * the pushing and keeps the account's version, and the two call each other: it asks for snapshots
 * and merges, and gets versions and sync times reported back. Changes in the published settings
 * lead through a debounce to its automatic backup.
 */
#include "PelicarteKit/backup/SettingsSync.h"

#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/preferences/LaunchersAtLaunch.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/WorkspaceSyncHasher.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace pelicarte {

namespace {

// Each change starts this wait anew: changes at 0, 3 and 6 seconds lead to a single backup at 11
// seconds.
constexpr std::chrono::seconds autoBackupDebounceInterval{5};

// The list with the incoming entries whose ids it did not hold appended; none when it held them
// all. A local entry always wins over an incoming one with its id.
template <typename T>
std::optional<QList<T>> mergedAdditively(const QList<T>& list, const QList<T>& incoming) {
    // With A and B held locally and B and C incoming, only C is picked and the result is A, B, C.
    // The local B stays as it is even when the incoming one differs.
    QSet<QUuid> known;
    for (const T& entry : list)
        known.insert(entry.id);
    QList<T> picked;
    for (const T& entry : incoming)
        if (!known.contains(entry.id))
            picked.append(entry);
    // Returning none lets the callers skip both publishing and saving, so a merge that brings
    // nothing new does not count as a change of settings.
    if (picked.isEmpty())
        return std::nullopt;
    return list + picked;
}

// A failed save keeps the merged list in memory for the next save to write.
template <typename T>
void saveMerged(const std::shared_ptr<ListStoring<T>>& store, const QList<T>& merged) {
    // A list without a store is kept in memory only.
    if (!store)
        return;
    try {
        store->saveAll(merged);
    } catch (const std::exception&) {
    }
}

// Works on its own copy, so the caller's list keeps its order. The binary search in
// mergeSyncedWorkspaces depends on this ordering.
QStringList ascending(QStringList hashes) {
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

// Sorted and without repeats: cheaper than a set for a workspace's few hashes.
QStringList ascendingDistinct(QStringList hashes) {
    hashes = ascending(std::move(hashes));
    // std::unique drops only neighbouring repeats, which is why the sort comes first: c, a, c
    // becomes a, c, c and then a, c.
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// A workspace with nothing pending holds no list at all instead of an empty one.
std::optional<QStringList> unlessEmpty(QStringList hashes) {
    return hashes.isEmpty() ? std::nullopt : std::optional(std::move(hashes));
}

// The hashers of the saved servers by id; the first of two servers with one id wins.
QHash<QUuid, WorkspaceSyncHasher> syncHashersById(const QList<Server>& servers) {
    // The check before each insert is what keeps the first server, since QHash::insert would
    // replace it with the later one.
    QHash<QUuid, WorkspaceSyncHasher> byId;
    byId.reserve(servers.size());
    for (const Server& server : servers)
        if (!byId.contains(server.id))
            byId.insert(server.id,
                        WorkspaceSyncHasher(server.hostname, server.port, server.username));
    return byId;
}

// Appends the identities of the workspace's items whose servers are saved.
void syncAddItemHashes(const Workspace& workspace, const QHash<QUuid, WorkspaceSyncHasher>& hashers,
                       QStringList& hashes) {
    // The hash is made from the server's host, port and user, the tmux session name and the
    // socket. Local server ids stay out of it, so devices that gave the same server different ids
    // can still match a session. Items on servers that are not saved are skipped.
    hashes.reserve(hashes.size() + workspace.items.size());
    for (const WorkspaceItem& item : workspace.items) {
        const auto hasher = hashers.constFind(item.serverId);
        if (hasher != hashers.cend())
            hashes.append(hasher->session(item.tmuxSessionName, item.socketName));
    }
}

// The other launchers' commands, trimmed, without blanks and repeats; the default launcher's
// command does not count as seen.
QStringList syncAlternateCommands(const QList<TerminalLauncher>& launchers,
                                  const std::optional<QUuid>& defaultId) {
    // The set only answers whether a command was seen; the list keeps the launchers' order. With
    // the default running zsh and the others holding " zsh ", "fish" and "fish", the result is
    // zsh, fish.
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
    // The way back is added only after the save returned. If it throws, this list has no undo
    // step, and the steps of the lists written earlier are the ones to run.
    store->saveAll(restored);
    // Store and previous list are captured by value, so the step does not depend on the references
    // passed in.
    undo.emplace_back([store, previous] { store->saveAll(previous); });
}

} // namespace

SettingsSync::SettingsSync(Sources sources) : m_sources(std::move(sources)) {
    // The backup, built before this, backs up and restores this document.
    m_sources.cloudBackup.useSettingsDocument(*this);
}

// A pending backup or debounce ends with the service: left running it would back up for a
// model that is gone.
SettingsSync::~SettingsSync() {
    // Either slot is empty until its first use. The debounce is the one that starts the backup
    // task, so both have to be stopped.
    for (const auto* slot : {&m_autoBackupDebounce, &m_autoBackupTask})
        if (*slot)
            (*slot)->cancel();
}

SettingsSyncPayload SettingsSync::snapshotSettingsForSync() const {
    const PreferencesReading& prefs = m_sources.preferences;
    using Switch = PreferencesReading::Switch;
    // Reads the current value of one switch; the snapshot takes no part in its later changes.
    const auto on = [&prefs](Switch which) { return prefs.switchValue(which).get(); };
    const std::optional<TerminalLauncher> defaultOne = prefs.defaultLauncher();
    const std::optional<QUuid> defaultId = prefs.defaultLauncherId().get();
    SettingsSyncPayload payload;
    payload.schemaVersion = SettingsSyncPayload::currentSchemaVersion;
    payload.tags = m_sources.curation.tags().get();
    payload.cannedPrompts = m_sources.curation.cannedPrompts().get();
    payload.steeringPrompts = m_sources.steering.steeringPrompts().get();
    // The default launcher travels twice: as a bare command here and within the full launcher list
    // below. applySyncedSettings uses the bare commands only when that list is empty.
    payload.defaultNewTerminalCommand = defaultOne ? defaultOne->command : QString();
    payload.steeringModelName = m_sources.steering.steeringModelName().get();
    payload.steeringEscalationEnabled = m_sources.steering.steeringEscalationEnabled().get();
    payload.autoFileSessionsEnabled = on(Switch::autoFileSessionsEnabled);
    payload.autoNameUnnamedSessionsEnabled = on(Switch::autoNameUnnamedSessionsEnabled);
    payload.workspaces = snapshotWorkspacesForSync();
    payload.notifyOnSessionReady = on(Switch::notifyOnSessionReady);
    payload.notifyOnSessionStuck = on(Switch::notifyOnSessionStuck);
    payload.notifyOnDoSomethingForMe = on(Switch::notifyOnDoSomethingForMe);
    payload.notifyOnSessionExited = on(Switch::notifyOnSessionExited);
    payload.notifyOnSessionQuestion = on(Switch::notifyOnSessionQuestion);
    payload.autoResumeExitedAgents = on(Switch::autoResumeExitedAgents);
    payload.alternateNewTerminalCommands = syncAlternateCommands(
        prefs.terminalLaunchers().get(), defaultOne ? std::optional(defaultOne->id) : std::nullopt);
    payload.terminalLaunchers = prefs.terminalLaunchers().get();
    // Empty text stands for no chosen default. On restore it names no launcher, so the first one
    // in the list becomes the default.
    payload.defaultLauncherId = defaultId ? json::uuidText(*defaultId) : QString();
    return payload;
}

// A workspace travels with the sessions filed in it on saved servers and the ones it still
// expects, sorted.
QList<SyncedWorkspace> SettingsSync::snapshotWorkspacesForSync() const {
    const QHash<QUuid, WorkspaceSyncHasher> hashers =
        syncHashersById(m_sources.savedServers.servers().get());
    QList<SyncedWorkspace> synced;
    synced.reserve(m_sources.workspaceList.workspaces().get().size());
    for (const Workspace& workspace : m_sources.workspaceList.workspaces().get()) {
        // Begins with the sessions still expected. Without them, a backup from a device that has
        // not seen those sessions yet would remove them from the account.
        QStringList hashes = workspace.syncedSessionHashes.value_or(QStringList());
        syncAddItemHashes(workspace, hashers, hashes);
        // A session can be both expected and already filed, so repeats are dropped. Sorting keeps
        // a mere reordering of items from making the payload differ from the one pushed last.
        synced.append({workspace.name, workspace.sortIndex, ascendingDistinct(std::move(hashes))});
    }
    return synced;
}

void SettingsSync::applySyncedSettings(const SettingsSyncPayload& payload,
                                       const QSet<QString>& absentMembers) {
    // A member missing from the backup keeps the local list; otherwise its empty default would
    // wipe it. A list that is present but empty does replace the local one. Only the three lists
    // below go through this choice.
    const auto restoredOr = [&absentMembers](const char* member, const auto& local,
                                             const auto& backedUp) {
        return absentMembers.contains(QLatin1String(member)) ? local : backedUp;
    };
    const QList<Tag> tags = restoredOr("tags", m_sources.curation.tags().get(), payload.tags);
    const QList<CannedPrompt> prompts = restoredOr(
        "cannedPrompts", m_sources.curation.cannedPrompts().get(), payload.cannedPrompts);
    const QList<SteeringPrompt> steeringPrompts = restoredOr(
        "steeringPrompts", m_sources.steering.steeringPrompts().get(), payload.steeringPrompts);
    LaunchersAtLaunch launchers;
    if (!payload.terminalLaunchers.isEmpty()) {
        const std::optional<QUuid> named = json::uuidFromText(payload.defaultLauncherId);
        // The named default counts only if the restored list contains it. With launchers L1 and L2
        // and an id that matches neither, L1 becomes the default, so the chosen id always belongs
        // to the list.
        const bool known =
            named &&
            std::any_of(payload.terminalLaunchers.cbegin(), payload.terminalLaunchers.cend(),
                        [&](const TerminalLauncher& launcher) { return launcher.id == *named; });
        launchers = {payload.terminalLaunchers,
                     known ? named : std::optional(payload.terminalLaunchers.first().id)};
    } else {
        // A backup without a launcher list carries just commands, so the launchers are built from
        // those, with no saved list or saved id to go by.
        launchers = LaunchersAtLaunch::resolved(
            {.savedListData = std::nullopt,
             .savedDefaultIdString = std::nullopt,
             .legacyDefaultCommand = payload.defaultNewTerminalCommand,
             .legacyAlternateCommands = payload.alternateNewTerminalCommands});
    }

    // Nothing is published until every list is written; a failed write puts back the ones
    // already written, so memory and disk keep the local settings.
    std::vector<std::function<void()>> undo;
    try {
        // The previous values can still be read from the published lists here, because those are
        // replaced only after the three saves. If the third save fails, the undo list holds two
        // steps: prompts are put back first, then tags.
        syncWriteRestoredList(m_sources.tagStore, m_sources.curation.tags().get(), tags, undo);
        syncWriteRestoredList(m_sources.cannedPromptsStore,
                              m_sources.curation.cannedPrompts().get(), prompts, undo);
        syncWriteRestoredList(m_sources.steeringPromptStore,
                              m_sources.steering.steeringPrompts().get(), steeringPrompts, undo);
    } catch (const std::exception& error) {
        // A step that fails is passed over, so the remaining lists still get their chance to be
        // put back.
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
            try {
                (*step)();
            } catch (const std::exception&) {
            }
        }
        // The text goes through UTF-8 both ways: CloudBackup catches this as a std::exception,
        // decodes what() and shows it as the status of the restore.
        throw std::runtime_error(QStringLiteral("Couldn't save the restored settings: %1")
                                     .arg(QString::fromUtf8(error.what()))
                                     .toStdString());
    }

    // From here on nothing is rolled back, so whatever may fail and has to be undone belongs
    // above. Once automatic backup is started, these replacements are also changes it listens to.
    m_sources.curationAsking.replaceTags(tags);
    m_sources.curationAsking.replaceCannedPrompts(prompts);
    m_sources.steeringAsking.replaceSteeringPrompts(steeringPrompts);
    PreferencesAsking& prefs = m_sources.preferencesAsking;
    using Switch = PreferencesReading::Switch;
    // The list goes in before the default, so the id chosen next is one the preferences already
    // hold.
    prefs.replaceTerminalLaunchers(launchers.launchers);
    prefs.chooseDefaultLauncher(launchers.defaultId);
    // An empty name in the backup keeps the local model. The switches below have no such unset
    // state and are taken over as they are.
    if (!payload.steeringModelName.isEmpty())
        m_sources.steeringAsking.setSteeringModelName(payload.steeringModelName);
    m_sources.steeringAsking.setSteeringEscalationEnabled(payload.steeringEscalationEnabled);
    prefs.setSwitch(Switch::autoFileSessionsEnabled, payload.autoFileSessionsEnabled);
    prefs.setSwitch(Switch::autoNameUnnamedSessionsEnabled, payload.autoNameUnnamedSessionsEnabled);
    prefs.setSwitch(Switch::notifyOnSessionReady, payload.notifyOnSessionReady);
    prefs.setSwitch(Switch::notifyOnSessionStuck, payload.notifyOnSessionStuck);
    prefs.setSwitch(Switch::notifyOnDoSomethingForMe, payload.notifyOnDoSomethingForMe);
    prefs.setSwitch(Switch::notifyOnSessionExited, payload.notifyOnSessionExited);
    prefs.setSwitch(Switch::notifyOnSessionQuestion, payload.notifyOnSessionQuestion);
    prefs.setSwitch(Switch::autoResumeExitedAgents, payload.autoResumeExitedAgents);
    // Workspaces are merged even in a restore: local ones missing from the backup stay, and
    // matched ones keep their items.
    mergeSyncedWorkspaces(payload.workspaces);
}

void SettingsSync::mergeTagsAdditively(const QList<Tag>& incoming) {
    if (auto merged = mergedAdditively(m_sources.curation.tags().get(), incoming)) {
        // Published before saving, the reverse of a restore: here a failed save is tolerated, so
        // there is nothing to take back.
        m_sources.curationAsking.replaceTags(*merged);
        saveMerged(m_sources.tagStore, *merged);
    }
}

void SettingsSync::mergeCannedPromptsAdditively(const QList<CannedPrompt>& incoming) {
    // A prompt edited on this device keeps its local text even if the backup has another text
    // under the same id.
    if (auto merged = mergedAdditively(m_sources.curation.cannedPrompts().get(), incoming)) {
        m_sources.curationAsking.replaceCannedPrompts(*merged);
        saveMerged(m_sources.cannedPromptsStore, *merged);
    }
}

void SettingsSync::mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& incoming) {
    // Steering prompts follow the same rule, so one deleted here but still in the backup comes
    // back with the merge.
    if (auto merged = mergedAdditively(m_sources.steering.steeringPrompts().get(), incoming)) {
        m_sources.steeringAsking.replaceSteeringPrompts(*merged);
        saveMerged(m_sources.steeringPromptStore, *merged);
    }
}

// Workspaces match by name whatever its letter case; a matched one only learns the backup's
// sessions it does not hold yet as pending, and an unmatched entry becomes a new workspace.
void SettingsSync::mergeSyncedWorkspaces(const QList<SyncedWorkspace>& incoming) {
    if (incoming.isEmpty())
        return;
    // All work happens on this copy; the published list is replaced once at the end, and only if
    // something changed.
    QList<Workspace> list = m_sources.workspaceList.workspaces().get();
    const QDateTime now = m_sources.clock.now();
    const QHash<QUuid, WorkspaceSyncHasher> hashers =
        syncHashersById(m_sources.savedServers.servers().get());
    // The first workspace of each name, whatever its letter case, new ones included.
    QHash<QString, qsizetype> byName;
    // Walking backwards lets the earliest workspace win, as each insert replaces the one before:
    // with "Web" at 0 and "web" at 2, the name ends up pointing to 0.
    for (qsizetype index = list.size() - 1; index >= 0; --index)
        byName.insert(list[index].name.toCaseFolded(), index);
    bool changed = false;
    for (const SyncedWorkspace& entry : incoming) {
        const QString folded = entry.name.toCaseFolded();
        const qsizetype found = byName.value(folded, -1);
        if (found >= 0) {
            // Reading through a const view avoids detaching the shared list. The reference is used
            // only up to the write to list[found] below, which may move the data to a new buffer.
            const Workspace& match = std::as_const(list)[found];
            QStringList filed;
            syncAddItemHashes(match, hashers, filed);
            filed = ascending(std::move(filed));
            const QStringList held = match.syncedSessionHashes.value_or(QStringList());
            // With a and b filed, c held and a, c, d in the backup, a is skipped as filed, and c,
            // c, d shrinks to c, d. Sessions already pending are kept even if the backup no longer
            // lists them.
            QStringList pending = held;
            for (const QString& hash : entry.itemHashes)
                if (!std::binary_search(filed.cbegin(), filed.cend(), hash))
                    pending.append(hash);
            const QStringList merged = ascendingDistinct(std::move(pending));
            // Nothing new for this workspace, so it does not set the changed flag.
            if (merged == held)
                continue;
            list[found].syncedSessionHashes = unlessEmpty(merged);
            changed = true;
            continue;
        }
        // The index is recorded before the append, while the size still equals the new workspace's
        // position. A second entry of the same name then merges into it instead of creating a
        // twin.
        byName.insert(folded, list.size());
        // The backup brings only a name, a position and hashes, so id and dates are made here. No
        // session is filed directly: the hashes all start out pending. A negative position is
        // replaced by the next free one in the list as merged so far.
        list.append(Workspace{.id = QUuid::createUuid(),
                              .name = entry.name,
                              .items = {},
                              .sortIndex = entry.sortIndex >= 0
                                               ? entry.sortIndex
                                               : WorkspaceListReading::nextWorkspaceSortIndex(list),
                              .createdAt = now,
                              .updatedAt = now,
                              .syncedSessionHashes = unlessEmpty(ascending(entry.itemHashes))});
        changed = true;
    }
    // Leaving without publishing matters because the automatic backup calls this merge itself: a
    // publish with no real change would trigger the next backup.
    if (!changed)
        return;
    m_sources.workspaceListAsking.replaceWorkspaces(list);
    m_sources.workspaceListAsking.saveWorkspaces();
    // Sessions already listed are matched against the new pending hashes now, one server at a
    // time, after the merged workspaces are in place. keys() returns a copy, so the loop does not
    // depend on the published map.
    for (const QUuid& serverId : m_sources.directory.sessionsByServerId().get().keys())
        m_sources.workspaceListAsking.fileSessionsBySyncedHash(serverId);
}

// ---- Settings sync at launch ----

QCoro::Task<void> SettingsSync::autoSyncFromCloudOnLaunch() {
    // Also called by CloudBackup before its first automatic write of a run and after a conflict,
    // so it must remain harmless when repeated: the merges add only what is missing.
    const QString apiKey = m_sources.session->apiKey().get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_sources.settingsSyncClient;
    if (apiKey.isEmpty() || !client)
        co_return;
    std::optional<SettingsSyncSnapshot> snapshot;
    const QPointer<SettingsSync> alive(this);
    std::exception_ptr failure;
    try {
        snapshot = co_await whileAlive(this, client->fetch(apiKey));
    } catch (...) {
        // A failed fetch is not passed on to the caller. The caller can tell from the version,
        // which stays unrecorded.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        // Only the status of an expired session is reported. After any other failure the sync
        // simply ends, and local settings stay untouched.
        if (httpStatusForSessionExpiry(failure) == sessionExpiryHTTPStatus)
            m_sources.sessionAsking->noteSessionExpired();
        co_return;
    }
    const std::optional<SettingsSyncPayload>& payload = snapshot->payload;
    // A backup written by a newer version is left alone.
    if (payload && payload->schemaVersion > SettingsSyncPayload::currentSchemaVersion)
        co_return;
    // Stored even for an empty account, which allows the first automatic backup. A backup with a
    // newer schema has already returned above, so its version stays unknown and automatic writes
    // cannot replace it in a run that has learned no other version.
    m_sources.cloudBackup.storeCloudSyncVersion(snapshot->version);
    if (!payload)
        co_return;
    // Only these four lists are merged. Launchers, the model name and the switches have no
    // additive form, so the local ones stand until the user asks for a restore.
    mergeSyncedWorkspaces(payload->workspaces);
    mergeTagsAdditively(payload->tags);
    mergeCannedPromptsAdditively(payload->cannedPrompts);
    mergeSteeringPromptsAdditively(payload->steeringPrompts);
    m_sources.cloudBackup.markCloudSynced();
}

// ---- Automatic backup trigger ----

void SettingsSync::startAutoCloudBackup() {
    // A second call would subscribe everything twice, so it does nothing.
    if (m_autoBackupSubscription)
        return;
    // Serves as the context of the subscriptions below and, being a child of this object, goes
    // away with it.
    m_autoBackupSubscription = new QObject(this);
    // Each property delivers its value at subscription: all but the first of those count as
    // changes, so one backup follows the start even when nothing changes.
    const auto changed = [this](const auto&) {
        // std::exchange returns the old value while setting the new one, so just the very first
        // delivery is dropped. Of the 16 deliveries at the start, 15 restart the debounce, and one
        // backup comes of them.
        if (!std::exchange(m_autoBackupSkippedFirst, true))
            return;
        debounceAutoBackup();
    };
    QObject* context = m_autoBackupSubscription;
    const PreferencesReading& prefs = m_sources.preferences;
    const SteeringReading& steering = m_sources.steering;
    // A setting added to snapshotSettingsForSync needs a subscription here too; without one,
    // changing it alone would start no backup.
    m_sources.workspaceList.workspaces().subscribe(context, changed);
    m_sources.curation.tags().subscribe(context, changed);
    m_sources.curation.cannedPrompts().subscribe(context, changed);
    steering.steeringPrompts().subscribe(context, changed);
    prefs.terminalLaunchers().subscribe(context, changed);
    prefs.defaultLauncherId().subscribe(context, changed);
    steering.steeringModelName().subscribe(context, changed);
    steering.steeringEscalationEnabled().subscribe(context, changed);
    using Switch = PreferencesReading::Switch;
    for (const Switch which :
         {Switch::autoFileSessionsEnabled, Switch::autoNameUnnamedSessionsEnabled,
          Switch::notifyOnSessionReady, Switch::notifyOnSessionStuck, Switch::notifyOnSessionExited,
          Switch::notifyOnSessionQuestion, Switch::notifyOnDoSomethingForMe,
          Switch::autoResumeExitedAgents})
        prefs.switchValue(which).subscribe(context, changed);
}

void SettingsSync::debounceAutoBackup() {
    // Cancelling the earlier wait is what merges a burst of changes into one backup.
    if (m_autoBackupDebounce)
        m_autoBackupDebounce->cancel();
    // The coroutine holds a guarded pointer, since this object may be destroyed during the wait.
    // The sleeper is captured separately so that it can be reached without going through this
    // object.
    m_autoBackupDebounce =
        TaskHandle::start([self = QPointer<SettingsSync>(this), &sleep = m_sources.loopSleep](
                              CancellationToken token) -> QCoro::Task<void> {
            co_await sleep.sleep(autoBackupDebounceInterval, token);
            if (self)
                self->scheduleAutoBackup();
        });
}

void SettingsSync::scheduleAutoBackup() {
    // The backup has its own slot, apart from the debounce: a new change cancels only the wait,
    // and a running backup is cancelled no earlier than when the next one is due.
    if (m_autoBackupTask)
        m_autoBackupTask->cancel();
    m_autoBackupTask = TaskHandle::start(
        [self = QPointer<SettingsSync>(this)](CancellationToken) -> QCoro::Task<void> {
            // No conditions are tested here, because autoBackUpToCloud itself ends early without a
            // sign-in, during an asked sync or when the payload equals the last one pushed.
            if (self)
                co_await self->m_sources.cloudBackup.autoBackUpToCloud();
        });
}

} // namespace pelicarte
