// The workspaces, the sessions filed in them, their saving, repair, export and import.
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/preferences/DefaultsBinding.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/storage/WorkspaceListNotices.h"
#include "PelicarteKit/workspacelist/OtherTerminalsMembership.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/WorkspaceSyncHasher.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/persistence/WorkspaceStoring.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace pelicarte {

namespace {

// The imported workspaces, written with the imported servers.
class ImportedWorkspacesSave final : public AlongsideSaving {
public:
    // Both are held by reference, so the store and the list must outlive this object. importBundle
    // keeps the list as a local until importServers has returned.
    ImportedWorkspacesSave(WorkspaceStoring& store, const QList<Workspace>& workspaces)
        : m_store(store), m_workspaces(workspaces) {}
    // Nothing is caught here: an exception from saveAll passes to whoever runs the save.
    void saveAlongside() override { m_store.saveAll(m_workspaces); }

private:
    WorkspaceStoring& m_store;
    const QList<Workspace>& m_workspaces;
};

// keepActiveWorkspaceIn writes under this key and restoreActiveWorkspace reads it back. A changed
// key would drop the stored choice and fall back to the first workspace.
const QString activeWorkspaceKey = QStringLiteral("pelicarte.activeWorkspaceId");

// QUuid::fromString gives a null id for text it cannot parse. Turning that into an absent value
// keeps a null id from being taken for a real one.
std::optional<QUuid> uuidFrom(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

// saveWorkspaces reports failure and success under this one name. importBundle spells the same
// text out, so the two must change together.
const QString workspacesSource = QStringLiteral("workspaces");

// Absent and empty count alike, so the merging code fills either from another copy of the session.
bool isEmptyText(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

bool isUsable(const std::optional<ProviderSessionRef>& ref) {
    return ref && ref->isUsable();
}

// One session: same server, same name, same socket once absent, "" and "default" are folded.
bool namesSession(const WorkspaceItem& item, const QUuid& serverId, const QString& sessionName,
                  const std::optional<QString>& canonicalSocket) {
    // The item's socket alone is folded here. The caller must pass one that has been through
    // canonicalSocket, and does so once, before its loop.
    return item.serverId == serverId && item.tmuxSessionName == sessionName &&
           Workspace::canonicalSocket(item.socketName) == canonicalSocket;
}

// Offers each later usable reference to the first one; its kind and id never change.
void gatherReference(std::optional<ProviderSessionRef>& result, const ProviderSessionRef& offered) {
    // The order of the calls decides which reference wins, and the caller has to check that the
    // offered one is usable.
    if (!result)
        result = offered;
    else
        result->mergeMissingMetadata(offered);
}

// Matches by session and not by item id, so it also finds the copy of a session that came from
// another workspace under another id. Gives -1 when there is none.
qsizetype itemIndexOf(const Workspace& workspace, const WorkspaceItem& item) {
    const std::optional<QString> socket = Workspace::canonicalSocket(item.socketName);
    const auto found =
        std::find_if(workspace.items.cbegin(), workspace.items.cend(), [&](const WorkspaceItem& i) {
            return namesSession(i, item.serverId, item.tmuxSessionName, socket);
        });
    return found == workspace.items.cend() ? -1 : found - workspace.items.cbegin();
}

// A session counts as filed under its canonical socket, so an item stored under "default" or ""
// files the session a listing reports on the default socket.
SessionStateKey filingKey(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName) {
    return {serverId, sessionName, Workspace::canonicalSocket(socketName)};
}

// Built once so that the check for each listed session is a hash lookup. The set does not follow
// later changes: a caller that files a session adds its key itself.
QSet<SessionStateKey> filedSessions(const QList<Workspace>& workspaces) {
    QSet<SessionStateKey> filed;
    for (const Workspace& workspace : workspaces)
        for (const WorkspaceItem& item : workspace.items)
            filed.insert(filingKey(item.serverId, item.tmuxSessionName, item.socketName));
    return filed;
}

// The socket is stored as the listing gives it, unfolded. Comparisons fold it when they need to.
WorkspaceItem newItem(const QUuid& serverId, const TmuxSession& session) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = serverId;
    item.tmuxSessionName = session.name;
    item.socketName = session.socketName;
    return item;
}

// An absent list and an empty one both mean that there is nothing left to match.
bool carriesHashes(const Workspace& workspace) {
    return workspace.syncedSessionHashes && !workspace.syncedSessionHashes->isEmpty();
}

// Kept apart from the workspaces' source, so a failed import is not reported as a failed save of
// the current list.
const QString importedSource = QStringLiteral("imported");

// The record's id is kept because imported workspace items name their server by it. The login
// method is set to the device key rather than taken from the record, and the lifetime token is
// made anew.
Server exportImportedServer(const ExportableServer& record, const QDateTime& now) {
    Server server;
    server.id = record.id;
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = record.name;
    server.hostname = record.hostname;
    server.port = record.port;
    server.username = record.username;
    server.authMethod = ServerAuthMethod::deviceKey(QString());
    server.createdAt = now;
    return server;
}

// Turns file errors into import errors with a reason the user can read. The tests run from the
// most specific to the general: size, then kind of file, then the system's own text for the error
// number.
QByteArray exportReadWholeFile(const QString& path) {
    try {
        // Passing the limit to the read bounds how much of a wrongly chosen file ends up in
        // memory.
        return filesystem::readAll(path, WorkspaceBackup::maxImportBytes);
    } catch (const FileError& error) {
        if (error.errorNumber() == EFBIG)
            throw WorkspaceImportError::fileReadFailed(
                QStringLiteral("it is larger than %1 MB, more than an export holds.")
                    .arg(WorkspaceBackup::maxImportBytes / (1024 * 1024)));
        // This compares the step that failed and not the error number, so whatever number that
        // step gives, the user reads this reason instead of the system's text.
        if (error.operation() == QLatin1String(filesystem::openAsRegularFile))
            throw WorkspaceImportError::fileReadFailed(QStringLiteral("it is not a regular file."));
        throw WorkspaceImportError::fileReadFailed(
            QString::fromLocal8Bit(std::strerror(error.errorNumber())));
    }
}

// Replaces the first element with the record's id in place (counted as updated), appends a
// record whose id was not there before the import (added); a known id no longer found, or an
// element that refuses the update, counts as skipped.
template <typename T, typename Record, typename Update, typename Make>
void exportMergeById(QList<T>& list, const QList<Record>& records, int& added, int& updated,
                     int& skipped, Update update, Make make) {
    // Taken before the loop and not extended by it, so "known" means known before the import. With
    // A and B in the list and records A and C, A is updated in place and C appended: one added,
    // one updated, none skipped.
    QSet<QUuid> before;
    for (const T& item : std::as_const(list))
        before.insert(item.id);
    for (const Record& record : records) {
        if (!before.contains(record.id)) {
            list.append(make(record));
            ++added;
            continue;
        }
        // Searched afresh for each known record: an append in an earlier round may have moved the
        // list's storage, and a kept iterator would then dangle.
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const T& item) { return item.id == record.id; });
        if (found == list.end() || !update(*found, record)) {
            ++skipped;
            continue;
        }
        ++updated;
    }
}

// A server that logs in with a saved password keeps its endpoint: host keys are trusted on first
// use, so the password would go to whatever answers at a new one.
bool exportWouldMovePassword(const Server& server, const ExportableServer& record) {
    // Host names ignore case, so a record that differs in nothing but the case of its host does
    // not count as a move. Servers with another login method may change endpoint freely; for a
    // password login the merge refuses the record and counts it as skipped.
    return server.authMethod.kind == ServerAuthMethod::Kind::password &&
           (server.hostname.compare(record.hostname, Qt::CaseInsensitive) != 0 ||
            server.port != record.port || server.username != record.username);
}

// Saved twins of one server share this key.
QString endpointKeyOf(const Server& server) {
    // For host "Build", port 22 and user "Admin" the key is "build|22|admin". It leaves out the
    // server's id, which is what lets items filed under two saved copies of one server be
    // recognised as the same.
    return server.hostname.toLower() + QLatin1Char('|') + QString::number(server.port) +
           QLatin1Char('|') + server.username.toLower();
}

// Each workspace's items deduplicated; a workspace whose items changed is dated now.
QList<Workspace> withDeduplicatedItems(QList<Workspace> list, const Workspace::ServerKey& key,
                                       const QDateTime& now) {
    // Works on its own copy of the list. A workspace with nothing to drop keeps its date, so the
    // result equals the input when nothing changed; loadWorkspaces and saveWorkspaces rely on that
    // comparison.
    for (Workspace& workspace : list) {
        QList<WorkspaceItem> items = Workspace::deduplicatedItems(workspace.items, key);
        // Whole items are compared and not their number, so a change that leaves the count alone
        // still gives the workspace a new date.
        if (items != workspace.items) {
            workspace.items = std::move(items);
            workspace.updatedAt = now;
        }
    }
    return list;
}

// Used with a stable sort, so workspaces that share an index stay in the order they had.
bool bySortIndex(const Workspace& a, const Workspace& b) {
    return a.sortIndex < b.sortIndex;
}

} // namespace

WorkspaceList::WorkspaceList(Sources sources) : m_sources(std::move(sources)) {}

// ---- Workspaces ----
qint64 WorkspaceListReading::nextWorkspaceSortIndex(const QList<Workspace>& list) {
    // For an empty list max_element returns the end, which must not be dereferenced below.
    if (list.isEmpty())
        return 0;
    // The size would not do, since deletions leave gaps: with indexes 0, 1 and 5 the next is 6,
    // while the size, 3, would sort the new workspace before the one at 5.
    const qint64 largest =
        std::max_element(list.cbegin(), list.cend(), [](const Workspace& a, const Workspace& b) {
            return a.sortIndex < b.sortIndex;
        })->sortIndex;
    // At the largest integer one more cannot be formed: the new one shares that index.
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
}

QUuid WorkspaceList::addWorkspace(const QString& name) {
    const qint64 sortIndex = nextWorkspaceSortIndex(m_workspaces.get());
    const QDateTime createdAt = m_sources.clock.now();
    const Workspace created{.id = QUuid::createUuid(),
                            .name = name,
                            .items = {},
                            .sortIndex = sortIndex,
                            .createdAt = createdAt,
                            .updatedAt = m_sources.clock.now(),
                            .syncedSessionHashes = std::nullopt};
    m_workspaces.modify([&](QList<Workspace>& changed) { changed.append(created); });
    // Set after the workspace is in the list, so whatever reacts to the new active id can find its
    // workspace.
    m_activeWorkspaceId.set(created.id);
    saveWorkspaces();
    return created.id;
}

void WorkspaceList::renameWorkspace(const QUuid& workspaceId, const QString& name) {
    // An id that names no workspace changes nothing and saves nothing.
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    // The new date matters beyond display: deduplicateWorkspaceItems leaves a session filed in
    // several workspaces in the one changed last, so a rename can decide which one that is.
    m_workspaces.modify([&](QList<Workspace>& list) {
        list[index].name = name;
        list[index].updatedAt = m_sources.clock.now();
    });
    saveWorkspaces();
}

// The workspace's items go with it and are not moved elsewhere. Deleting the last one leaves the
// list empty and no workspace active.
void WorkspaceList::deleteWorkspace(const QUuid& workspaceId) {
    QList<Workspace> list = m_workspaces.get();
    // The copy is published if something was removed, so an unknown id does not republish the
    // list.
    if (list.removeIf([&](const Workspace& w) { return w.id == workspaceId; }) > 0)
        m_workspaces.set(list);
    // The local list no longer holds the deleted workspace, so its first entry is a valid
    // successor.
    if (m_activeWorkspaceId.get() == workspaceId)
        m_activeWorkspaceId.set(list.isEmpty() ? std::nullopt : std::optional(list.first().id));
    saveWorkspaces();
}

// The offsets and the destination both count positions before the move. With A B C D, offsets {0}
// and destination 3, A is taken out, B C D are kept, the insertion point drops from 3 to 2, and
// the result is B C A D.
void WorkspaceList::moveWorkspaces(const QSet<qsizetype>& offsets, qsizetype destination) {
    const QList<Workspace>& list = m_workspaces.get();
    QList<Workspace> moved;
    QList<Workspace> kept;
    qsizetype insertAt = destination;
    for (qsizetype offset = 0; offset < list.size(); ++offset) {
        if (!offsets.contains(offset)) {
            kept.append(list[offset]);
            continue;
        }
        moved.append(list[offset]);
        // A workspace taken from in front of the destination shifts the destination one place to
        // the left in the kept list.
        if (offset < destination)
            --insertAt;
    }
    // first() and sliced() need a position inside the list, so a destination below zero or past
    // the end is brought to the nearest edge.
    insertAt = std::clamp<qsizetype>(insertAt, 0, kept.size());
    QList<Workspace> reordered = kept.first(insertAt) + moved + kept.sliced(insertAt);
    const QDateTime now = m_sources.clock.now();
    // Every workspace is renumbered, moved or not, which closes gaps and separates shared indexes.
    // They also get one common date, so until one changes again, deduplicateWorkspaceItems chooses
    // between them by sort index.
    for (qsizetype position = 0; position < reordered.size(); ++position) {
        reordered[position].sortIndex = position;
        reordered[position].updatedAt = now;
    }
    m_workspaces.set(reordered);
    saveWorkspaces();
}

// The id is not checked against the list here, and the choice is stored through the binding made
// in keepActiveWorkspaceIn, not by this method.
void WorkspaceList::setActiveWorkspace(const std::optional<QUuid>& workspaceId) {
    m_activeWorkspaceId.set(workspaceId);
}

// Publishes the list as given, without sorting or saving. The caller has to follow with
// saveWorkspaces if the change is to last.
void WorkspaceList::replaceWorkspaces(const QList<Workspace>& list) {
    m_workspaces.set(list);
}

// Changes the published set alone. Nothing is saved, so a mark does not outlast the run.
void WorkspaceList::noteCategorizing(const QUuid& workspaceId, bool running) {
    m_bulkCategorizingWorkspaceIds.modify(
        [&](QSet<QUuid>& ids) { putMembership(ids, workspaceId, running); });
}

void WorkspaceList::noteCleaning(const QUuid& workspaceId, bool running) {
    m_bulkCleaningWorkspaceIds.modify(
        [&](QSet<QUuid>& ids) { putMembership(ids, workspaceId, running); });
}

void WorkspaceList::noteCategorizingAll(bool running) {
    m_isCategorizingAllWorkspaces.set(running);
}

// Gives -1 for an unknown id. The index holds until workspaces are added, removed or reordered, so
// it should not be kept across such a change.
qsizetype WorkspaceList::workspaceIndex(const QUuid& workspaceId) const {
    const QList<Workspace>& list = m_workspaces.get();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    return found == list.cend() ? -1 : found - list.cbegin();
}

// The default workspace is chosen by the lowest sort index, the older one on a tie, and not by its
// name. Moving another workspace to the front therefore makes that one the default, and later
// backfills file into it.
std::optional<QUuid> WorkspaceList::defaultWorkspaceId() const {
    const QList<Workspace>& list = m_workspaces.get();
    const auto first =
        std::min_element(list.cbegin(), list.cend(), [](const Workspace& a, const Workspace& b) {
            return a.sortIndex != b.sortIndex ? a.sortIndex < b.sortIndex
                                              : a.createdAt < b.createdAt;
        });
    return first == list.cend() ? std::nullopt : std::optional(first->id);
}

QList<Workspace>
WorkspaceList::workspacesContainingSession(const QString& sessionName, const QUuid& serverId,
                                           const std::optional<QString>& socketName) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // Holds copies, in list order. A workspace appears once even if it files the session twice,
    // since the test stops at the first match.
    QList<Workspace> holding;
    for (const Workspace& workspace : m_workspaces.get())
        if (std::any_of(workspace.items.cbegin(), workspace.items.cend(),
                        [&](const WorkspaceItem& item) {
                            return namesSession(item, serverId, sessionName, socket);
                        }))
            holding.append(workspace);
    return holding;
}

// ---- Loading, repair and saving ----

void WorkspaceList::loadWorkspaces() {
    // Reads the saved servers, so they must be loaded before this runs. Until then each server id
    // stands for itself, and items filed under two copies of one server are not recognised as the
    // same.
    const Workspace::ServerKey key = endpointServerKey();
    try {
        const WorkspaceLoadResult result = m_sources.workspaceStore->loadWithRecovery();
        QList<Workspace> repaired =
            withDeduplicatedItems(result.workspaces, key, m_sources.clock.now());
        // The stored order is not relied upon. Positions in the list follow the sort index, which
        // is what makes the first entry a sensible fallback for the active workspace.
        std::stable_sort(repaired.begin(), repaired.end(), bySortIndex);
        m_workspaces.set(repaired);
        if (result.recoveredFromBackup)
            m_sources.notices.reportWorkspaceLoadNotice(WorkspaceLoadNotice::restoredFromBackup);
        // Writes back when the backup was used, so that the recovered list becomes the stored one,
        // and when the repair or the sort changed something. An untouched list costs no write.
        if (result.recoveredFromBackup || repaired != result.workspaces)
            saveWorkspaces();
    } catch (const std::exception&) {
        m_workspaces.set({});
        m_sources.notices.reportWorkspaceLoadNotice(WorkspaceLoadNotice::couldNotRead);
    }
    if (!m_workspaces.get().isEmpty())
        return;
    // Filing needs a place to put sessions: without a workspace defaultWorkspaceId is absent and
    // backfillUnfiledSessions returns without filing. One reading of the clock gives the new
    // workspace equal creation and change dates.
    const QDateTime now = m_sources.clock.now();
    m_workspaces.modify([&](QList<Workspace>& list) {
        list.append(Workspace{.id = QUuid::createUuid(),
                              .name = QStringLiteral("Default"),
                              .items = {},
                              .sortIndex = 0,
                              .createdAt = now,
                              .updatedAt = now,
                              .syncedSessionHashes = std::nullopt});
    });
    saveWorkspaces();
}

// Needs the list loaded first, because the stored id is accepted if a workspace still has it.
// Otherwise the first workspace becomes active, or none when the list is empty.
void WorkspaceList::restoreActiveWorkspace(const std::optional<QUuid>& stored) {
    const QList<Workspace>& list = m_workspaces.get();
    const bool exists = stored && std::any_of(list.cbegin(), list.cend(),
                                              [&](const Workspace& w) { return w.id == *stored; });
    if (exists)
        m_activeWorkspaceId.set(stored);
    else
        m_activeWorkspaceId.set(list.isEmpty() ? std::nullopt : std::optional(list.first().id));
}

void WorkspaceList::keepActiveWorkspaceIn(DefaultsStoreAsking& preferences) {
    // With ephemeral storage the choice is neither written here nor read in
    // restoreActiveWorkspace, so such a run leaves the stored preference as it was.
    if (m_sources.notices.storageIsEphemeral())
        return;
    DefaultsBinding::persistOnChange(m_activeWorkspaceId, preferences, activeWorkspaceKey,
                                     DefaultsBinding::uuidOrNothing);
}

void WorkspaceList::restoreActiveWorkspace(const DefaultsStoreReading& preferences) {
    // Stays absent for ephemeral storage, a missing preference or text that is no id. The overload
    // below then picks the first workspace in all three cases.
    std::optional<QUuid> stored;
    if (!m_sources.notices.storageIsEphemeral())
        stored = uuidFrom(preferences.string(activeWorkspaceKey).value_or(QString()));
    restoreActiveWorkspace(stored);
}

Workspace::ServerKey WorkspaceList::endpointServerKey() const {
    // The returned function carries its own copy of these keys. It can outlive this call, but does
    // not see servers added or edited afterwards.
    QHash<QUuid, QString> keys;
    for (const Server& server : m_sources.savedServers.servers().get())
        keys.insert(server.id, endpointKeyOf(server));
    return [keys](const QUuid& id) {
        const auto key = keys.constFind(id);
        // An item whose server is no longer saved falls back to the text of its server id. Items
        // of two different unknown servers thus stay distinct.
        return key == keys.cend() ? json::uuidText(id) : *key;
    };
}

// Removes duplicates inside each workspace before writing, so callers may leave some behind. A
// failed write is reported and not thrown: the change stays in memory, and the caller is not told.
void WorkspaceList::saveWorkspaces() {
    const QList<Workspace> cleaned =
        withDeduplicatedItems(m_workspaces.get(), endpointServerKey(), m_sources.clock.now());
    // Published before the write, so the list on screen and the stored one are the same. The
    // comparison avoids a needless change signal on an ordinary save.
    if (cleaned != m_workspaces.get())
        m_workspaces.set(cleaned);
    try {
        m_sources.workspaceStore->saveAll(m_workspaces.get());
    } catch (const std::exception& error) {
        m_sources.notices.reportSaveFailure(
            workspacesSource,
            QStringLiteral("Couldn't save your workspaces: ") + QString::fromUtf8(error.what()) +
                QStringLiteral(". Recent changes may be lost when the app quits."));
        return;
    }
    // Reached when saveAll did not throw, and noted under the same source as a failure would be.
    m_sources.notices.noteSaveSucceeded(workspacesSource);
}

// Handles a session filed in several workspaces, while saveWorkspaces handles repeats within one.
// Sessions are told apart by server id here, not by endpoint.
void WorkspaceList::deduplicateWorkspaceItems() {
    struct Placement {
        qsizetype index;
        QDateTime updatedAt;
        qint64 sortIndex;
    };
    // Changes go into this copy, while the placements keep the dates from before. Dating a
    // workspace for one session therefore cannot sway which workspace keeps the next one, whatever
    // order the hash is walked in.
    QList<Workspace> list = m_workspaces.get();
    QHash<SessionStateKey, QList<Placement>> placements;
    for (qsizetype index = 0; index < list.size(); ++index)
        for (const WorkspaceItem& item : list[index].items)
            placements[filingKey(item.serverId, item.tmuxSessionName, item.socketName)].append(
                {index, list[index].updatedAt, list[index].sortIndex});

    const QDateTime now = m_sources.clock.now();
    bool changed = false;
    for (auto it = placements.begin(); it != placements.end(); ++it) {
        QList<Placement>& entries = it.value();
        if (entries.size() < 2)
            continue;
        // The workspace changed last comes first and keeps the session; on equal dates the higher
        // sort index wins. Filed at index 0 on Monday and index 2 on Tuesday, it stays at 2, and
        // with equal dates it stays there too.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Placement& a, const Placement& b) {
                             return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt
                                                               : a.sortIndex > b.sortIndex;
                         });
        const qsizetype keeper = entries.first().index;
        for (const Placement& entry : entries) {
            // A session filed twice in the keeper has two entries with this index. Both are passed
            // over here, and the repeat is left to saveWorkspaces.
            if (entry.index == keeper)
                continue;
            Workspace& workspace = list[entry.index];
            // This takes out every copy in the workspace at once. A second entry for the same
            // workspace then removes nothing and does not date it again.
            if (workspace.items.removeIf([&](const WorkspaceItem& item) {
                    return filingKey(item.serverId, item.tmuxSessionName, item.socketName) ==
                           it.key();
                }) > 0) {
                workspace.updatedAt = now;
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    m_workspaces.set(list);
    saveWorkspaces();
}

// ---- Items ----

WorkspaceList::SavedItemFields
WorkspaceList::savedItemFields(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName) const {
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // The fields may come from different items. If the first copy has no title but conversation
    // "c1", and the second has title "Build" and conversation "c2", the result is "Build" with
    // "c1".
    SavedItemFields fields;
    for (const Workspace& workspace : m_workspaces.get())
        for (const WorkspaceItem& item : workspace.items) {
            if (!namesSession(item, serverId, sessionName, socket))
                continue;
            if (isEmptyText(fields.cachedTitle) && !isEmptyText(item.cachedTitle))
                fields.cachedTitle = item.cachedTitle;
            if (isEmptyText(fields.claudeConversationId) && !isEmptyText(item.claudeConversationId))
                fields.claudeConversationId = item.claudeConversationId;
            // Unusable references are left out here, because the first one accepted fixes the kind
            // and id for those that follow.
            if (isUsable(item.providerSessionRef))
                gatherReference(fields.providerSessionRef, *item.providerSessionRef);
        }
    return fields;
}

bool WorkspaceList::mergeSavedFields(const WorkspaceItem& source, qsizetype itemIndex,
                                     qsizetype workspaceIndex) {
    // Fills gaps in a copy of the item and overwrites no title or conversation id already there.
    // Both indexes must be valid. The workspace is neither dated nor saved; the caller does that.
    WorkspaceItem merged = m_workspaces.get().at(workspaceIndex).items.at(itemIndex);
    if (isEmptyText(merged.cachedTitle) && !isEmptyText(source.cachedTitle))
        merged.cachedTitle = source.cachedTitle;
    if (isEmptyText(merged.claudeConversationId) && !isEmptyText(source.claudeConversationId))
        merged.claudeConversationId = source.claudeConversationId;
    if (isUsable(source.providerSessionRef)) {
        // An unusable reference is replaced whole, since merging into it would keep its own kind
        // and id.
        if (!isUsable(merged.providerSessionRef))
            merged.providerSessionRef = source.providerSessionRef;
        else
            merged.providerSessionRef->mergeMissingMetadata(*source.providerSessionRef);
    }
    // Compared at the end because a merge may add nothing. False then tells placeItem that there
    // is no change to date or save.
    if (merged == m_workspaces.get().at(workspaceIndex).items.at(itemIndex))
        return false;
    m_workspaces.modify(
        [&](QList<Workspace>& list) { list[workspaceIndex].items[itemIndex] = merged; });
    return true;
}

WorkspaceItem WorkspaceList::movedItem(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const {
    // Reads the fields from the copies still filed, so this must run before they are removed, or
    // the title, conversation and reference are lost. The pane layout is not carried over, and the
    // item gets a new id.
    SavedItemFields fields = savedItemFields(serverId, sessionName, socketName);
    return WorkspaceItem{.id = QUuid::createUuid(),
                         .serverId = serverId,
                         .tmuxSessionName = sessionName,
                         .socketName = socketName,
                         .layout = std::nullopt,
                         .cachedTitle = std::move(fields.cachedTitle),
                         .claudeConversationId = std::move(fields.claudeConversationId),
                         .providerSessionRef = std::move(fields.providerSessionRef)};
}

void WorkspaceList::addItem(const WorkspaceItem& item, const QUuid& workspaceId) {
    const qsizetype target = workspaceIndex(workspaceId);
    // An unknown workspace, or an item that adds nothing to the copy already there, causes no
    // save.
    if (target >= 0 && placeItem(item, target))
        saveWorkspaces();
}

bool WorkspaceList::placeItem(const WorkspaceItem& item, qsizetype target) {
    // The target must be a valid index. A session already filed there is merged into and not added
    // twice, so its item keeps its id and layout. The caller does the saving.
    const qsizetype existing = itemIndexOf(m_workspaces.get().at(target), item);
    // The merge runs just when a copy exists. After a merge that changed something, the code below
    // sets the date alone.
    if (existing >= 0 && !mergeSavedFields(item, existing, target))
        return false;
    m_workspaces.modify([&](QList<Workspace>& list) {
        if (existing < 0)
            list[target].items.append(item);
        list[target].updatedAt = m_sources.clock.now();
    });
    return true;
}

void WorkspaceList::moveItem(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName,
                             const std::optional<QUuid>& from, const QUuid& to) {
    // A target that names nothing would leave the session filed nowhere: change nothing.
    if (workspaceIndex(to) < 0)
        return;
    // Built before the source is emptied, because its fields are gathered from the item about to
    // go.
    const WorkspaceItem arriving = movedItem(serverId, sessionName, socketName);
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // With no source, or one that is unknown, nothing is removed and the move becomes an addition.
    // Copies in workspaces other than the source stay where they are.
    if (const qsizetype source = from ? workspaceIndex(*from) : -1; source >= 0)
        m_workspaces.modify([&](QList<Workspace>& list) {
            list[source].items.removeIf([&](const WorkspaceItem& item) {
                return namesSession(item, serverId, sessionName, socket);
            });
            list[source].updatedAt = m_sources.clock.now();
        });
    // placeItem is used rather than addItem because the save must follow in any case: the source
    // may have lost its item even though the target gained nothing.
    placeItem(arriving, workspaceIndex(to));
    saveWorkspaces();
}

void WorkspaceList::moveItemAcrossWorkspaces(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName,
                                             const QUuid& to) {
    // A target that names nothing would leave the session filed nowhere: change nothing.
    if (workspaceIndex(to) < 0)
        return;
    // Must come before the sweep below, which removes the copies that these fields are read from.
    const WorkspaceItem arriving = movedItem(serverId, sessionName, socketName);
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // The sweep works on a copy, so the list is published once however many workspaces lose the
    // session.
    QList<Workspace> list = m_workspaces.get();
    bool swept = false;
    for (Workspace& workspace : list) {
        // The target is left out so that an item already there keeps its id, its place and its
        // layout.
        if (workspace.id == to)
            continue;
        if (workspace.items.removeIf([&](const WorkspaceItem& item) {
                return namesSession(item, serverId, sessionName, socket);
            }) > 0) {
            workspace.updatedAt = m_sources.clock.now();
            swept = true;
        }
    }
    if (swept)
        m_workspaces.set(list);
    addItem(arriving, to);
    // addItem saves nothing when the target already held all the fields. This save covers that
    // case, in which other workspaces may still have lost their copies.
    saveWorkspaces();
}

void WorkspaceList::fileAsAsked(const SessionNavigationTarget& session, const QUuid& to,
                                const OtherTerminalsMembership& otherTerminals) {
    // The move comes first, so the item below meets the one already filed and is merged into it
    // instead of being added.
    moveItemAcrossWorkspaces(session.serverId, session.sessionName, session.socketName, to);
    if (std::optional<QString> title = keptShellTitle(session, to, otherTerminals)) {
        // As the merge fills gaps alone, a title saved earlier stays and the kept title is used
        // when there was none.
        WorkspaceItem named = movedItem(session.serverId, session.sessionName, session.socketName);
        named.cachedTitle = std::move(title);
        addItem(named, to);
    }
}

std::optional<QString>
WorkspaceList::keptShellTitle(const SessionNavigationTarget& session, const QUuid& to,
                              const OtherTerminalsMembership& otherTerminals) const {
    // The session name stands in when the title is absent. A title that is present but blank trims
    // to nothing, and then no title is kept.
    const QString title = session.title.value_or(session.sessionName).trimmed();
    // The other terminals' group is asked last, after the simpler tests. Without a default
    // workspace the comparison is unequal, so no title is kept.
    if (title.isEmpty() || to != defaultWorkspaceId() ||
        !otherTerminals.sessionBelongsOnlyInOtherTerminals(session.serverId, session.sessionName,
                                                           session.socketName))
        return std::nullopt;
    return title;
}

void WorkspaceList::removeItem(const QUuid& itemId, const QUuid& workspaceId) {
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    m_workspaces.modify([&](QList<Workspace>& list) {
        // Matches the item's own id, so a copy of the same session in another workspace is left
        // alone.
        list[index].items.removeIf([&](const WorkspaceItem& item) { return item.id == itemId; });
        list[index].updatedAt = m_sources.clock.now();
    });
    saveWorkspaces();
}

void WorkspaceList::moveAllItems(const QUuid& from, const QUuid& to) {
    const qsizetype source = workspaceIndex(from);
    const qsizetype target = workspaceIndex(to);
    // Moving a workspace into itself must stop here: its items would all be found as already
    // present, and then be cleared at the end.
    if (from == to || source < 0 || target < 0 || m_workspaces.get().at(source).items.isEmpty())
        return;
    // The loop changes the published list, so it walks its own copy of the source's items.
    const QList<WorkspaceItem> items = m_workspaces.get().at(source).items;
    for (const WorkspaceItem& item : items) {
        // The target is searched again for each item, so a session filed twice in the source is
        // added once and then merged into that new copy.
        if (const qsizetype existing = itemIndexOf(m_workspaces.get().at(target), item);
            existing >= 0) {
            // The result is not needed, because both workspaces are dated and saved below whether
            // or not the merge changed something.
            mergeSavedFields(item, existing, target);
            continue;
        }
        // The copy keeps the title, conversation and reference but gets its own id, since the
        // original is still in the source until the loop ends. The layout is not taken along.
        WorkspaceItem copy = item;
        copy.id = QUuid::createUuid();
        copy.layout = std::nullopt;
        m_workspaces.modify([&](QList<Workspace>& list) { list[target].items.append(copy); });
    }
    m_workspaces.modify([&](QList<Workspace>& list) {
        list[source].items.clear();
        list[source].updatedAt = m_sources.clock.now();
        list[target].updatedAt = m_sources.clock.now();
    });
    saveWorkspaces();
}

void WorkspaceList::updatePaneLayout(const PaneLayout& layout, const QUuid& itemId,
                                     const QUuid& workspaceId) {
    const qsizetype index = workspaceIndex(workspaceId);
    if (index < 0)
        return;
    const QList<WorkspaceItem>& items = m_workspaces.get().at(index).items;
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [&](const WorkspaceItem& item) { return item.id == itemId; });
    if (found == items.cend())
        return;
    // Kept as a number because the iterator points into the list that modify is about to change.
    const qsizetype itemIndex = found - items.cbegin();
    m_workspaces.modify([&](QList<Workspace>& list) {
        list[index].items[itemIndex].layout = layout;
        list[index].updatedAt = m_sources.clock.now();
    });
    saveWorkspaces();
}

// The callback must return true whenever it altered the item: that answer decides whether the
// workspace is dated and the list published. This method does not save, so a caller that gets true
// has to.
bool WorkspaceList::changeItems(const std::function<bool(WorkspaceItem&)>& change) {
    QList<Workspace> list = m_workspaces.get();
    bool changed = false;
    for (Workspace& workspace : list) {
        // Tracked per workspace, so one whose items stayed as they were keeps its date.
        bool workspaceChanged = false;
        for (WorkspaceItem& item : workspace.items)
            if (change(item))
                workspaceChanged = true;
        if (workspaceChanged) {
            workspace.updatedAt = m_sources.clock.now();
            changed = true;
        }
    }
    if (changed)
        m_workspaces.set(list);
    return changed;
}

bool WorkspaceList::removeItems(const std::function<bool(const WorkspaceItem&)>& matches,
                                const std::optional<QUuid>& fromWorkspace) {
    QList<Workspace> list = m_workspaces.get();
    // One date for every workspace that lost an item.
    std::optional<QDateTime> now;
    // Without fromWorkspace the whole list is searched; an id that names no workspace removes
    // nothing.
    for (Workspace& workspace : list)
        if ((!fromWorkspace || workspace.id == *fromWorkspace) &&
            workspace.items.removeIf(matches) > 0) {
            if (!now)
                now = m_sources.clock.now();
            workspace.updatedAt = *now;
        }
    // The date doubles as the mark that something was removed. Saving is left to the caller, as in
    // changeItems.
    if (now)
        m_workspaces.set(list);
    return now.has_value();
}

QList<std::pair<QUuid, QList<WorkspaceItem>>>
WorkspaceListReading::itemsByServer(const QList<WorkspaceItem>& items) {
    // A list and not a hash, so the groups keep the order in which their servers first appear.
    // Items for servers A, B, A give A with the first and third, then B with the second.
    QList<std::pair<QUuid, QList<WorkspaceItem>>> groups;
    for (const WorkspaceItem& item : items) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const auto& g) { return g.first == item.serverId; });
        if (group == groups.end())
            groups.append({item.serverId, {item}});
        else
            group->second.append(item);
    }
    return groups;
}

// ---- Filing ----

void WorkspaceList::fileSessionsBySyncedHash(const QUuid& serverId) {
    QList<Workspace> list = m_workspaces.get();
    // Leaves before any hashing when no workspace has a hash waiting.
    if (std::none_of(list.cbegin(), list.cend(), carriesHashes))
        return;
    const QList<Server>& servers = m_sources.savedServers.servers().get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [&](const Server& saved) { return saved.id == serverId; });
    const auto& rosters = m_sources.directory.sessionsByServerId().get();
    const auto roster = rosters.constFind(serverId);
    // Both are needed: the saved server gives the endpoint that goes into the hash, the roster
    // gives the sessions to hash.
    if (server == servers.cend() || roster == rosters.cend())
        return;
    QSet<SessionStateKey> filed = filedSessions(list);
    // The hasher is built from the endpoint and not from the server's id, so the match does not
    // depend on the id under which the server is saved here.
    const WorkspaceSyncHasher hasher(server->hostname, server->port, server->username);
    bool changed = false;
    for (const TmuxSession& session : *roster) {
        const SessionStateKey key = filingKey(serverId, session.name, session.socketName);
        // A session already filed stays where it is, even if another workspace carries its hash.
        if (filed.contains(key))
            continue;
        const QString hash = hasher.session(session.name, session.socketName);
        // If several workspaces carry the same hash, the first in list order gets the session.
        const auto target = std::find_if(list.begin(), list.end(), [&](const Workspace& w) {
            return w.syncedSessionHashes && w.syncedSessionHashes->contains(hash);
        });
        if (target == list.end())
            continue;
        target->items.append(newItem(serverId, session));
        target->updatedAt = m_sources.clock.now();
        // The hash is used up by the match, so an item removed later is not brought back by it.
        // Once the last one is gone, the list goes back to absent.
        target->syncedSessionHashes->removeAll(hash);
        if (target->syncedSessionHashes->isEmpty())
            target->syncedSessionHashes.reset();
        // Keeps a second entry in the roster that folds to the same socket from being filed again
        // in this pass.
        filed.insert(key);
        changed = true;
    }
    if (!changed)
        return;
    m_workspaces.set(list);
    saveWorkspaces();
}

void WorkspaceList::backfillUnfiledSessions(const QUuid& serverId,
                                            const OtherTerminalsMembership& otherTerminals) {
    // Must run first. Put into the default workspace beforehand, a session would count as filed
    // and its hash would no longer be looked at.
    fileSessionsBySyncedHash(serverId);
    const std::optional<QUuid> defaultId = defaultWorkspaceId();
    const auto& rosters = m_sources.directory.sessionsByServerId().get();
    const auto roster = rosters.constFind(serverId);
    if (!defaultId || roster == rosters.cend())
        return;
    // A copy, because the sessions are read again after the list has been published and saved,
    // when the roster may have changed.
    const QList<TmuxSession> sessions = *roster;
    // Read after the hash pass, so the sessions just filed there count as filed.
    QList<Workspace> list = m_workspaces.get();
    QSet<SessionStateKey> filed = filedSessions(list);
    bool changed = false;
    for (const TmuxSession& session : sessions) {
        const SessionStateKey key = filingKey(serverId, session.name, session.socketName);
        // Three kinds stay unfiled: sessions already in some workspace, those dismissed after they
        // ended, and those shown just by the other terminals' group.
        if (filed.contains(key) ||
            m_dismissedEndedSessions.contains({serverId, session.name, session.socketName}) ||
            otherTerminals.sessionBelongsOnlyInOtherTerminals(serverId, session.name,
                                                              session.socketName))
            continue;
        const auto target = std::find_if(list.begin(), list.end(),
                                         [&](const Workspace& w) { return w.id == *defaultId; });
        if (target == list.end())
            continue;
        target->items.append(newItem(serverId, session));
        target->updatedAt = m_sources.clock.now();
        filed.insert(key);
        changed = true;
    }
    if (changed) {
        m_workspaces.set(list);
        saveWorkspaces();
    }
    if (m_dismissedEndedSessions.isEmpty())
        return;
    // A dismissal lasts as long as the server still lists the session. Once a listing comes
    // without it, the mark goes, and a later session of the same name is filed like a new one.
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session : sessions)
        listed.insert({serverId, session.name, session.socketName});
    m_dismissedEndedSessions.removeIf([&](const SessionStateKey& key) {
        // Marks for other servers are kept, since this roster says nothing about them.
        return key.serverId == serverId && !listed.contains(key);
    });
}

void WorkspaceList::dismissEndedSession(const SessionStateKey& key) {
    // The key is compared with the socket as the listing reports it, without folding, so it should
    // carry the socket in that same form.
    m_dismissedEndedSessions.insert(key);
}

// ---- Export and import ----

WorkspaceExportBundle WorkspaceList::buildExportBundle() const {
    WorkspaceExportBundle bundle;
    bundle.exportedAt = m_sources.clock.now();
    bundle.exportedFromHost = QSysInfo::machineHostName();
    bundle.workspaces = m_workspaces.get();
    for (const Server& server : m_sources.savedServers.servers().get()) {
        // Declared inside the loop, so one server's fingerprint cannot carry over to the next.
        // Without a known hosts store it stays absent.
        std::optional<QString> fingerprint;
        try {
            if (m_sources.knownHosts)
                fingerprint = m_sources.knownHosts->fingerprint(server.hostname,
                                                                static_cast<int>(server.port));
        } catch (const std::exception&) {
            // A failed lookup costs this server its fingerprint and does not stop the export.
            fingerprint.reset();
        }
        bundle.servers.append(ExportableServer::from(server, fingerprint));
    }
    return bundle;
}

void WorkspaceList::writeExportBundle(const QString& path) const {
    // The bundle is encoded in full before writeBytes is called, so a failure to encode leaves the
    // file at the path as it was. Errors go to the caller.
    AtomicJSONFile::writeBytes(WorkspaceBackup::encodeBundle(buildExportBundle()), path);
}

WorkspaceImportResult WorkspaceList::importBundle(const QString& path, WorkspaceImportMode mode) {
    // Reading and decoding come before any change, so a file that cannot be read or decoded throws
    // with the current data untouched.
    const WorkspaceExportBundle bundle = WorkspaceBackup::decodeBundle(exportReadWholeFile(path));
    const QDateTime now = m_sources.clock.now();
    const auto makeServer = [&](const ExportableServer& record) {
        return exportImportedServer(record, now);
    };
    WorkspaceImportResult result;
    QList<Server> servers;
    QList<Workspace> importedWorkspaces;
    // Overwriting starts from empty lists, so saved servers are not looked at and everything in
    // the bundle counts as added.
    if (mode == WorkspaceImportMode::overwrite) {
        for (const ExportableServer& record : bundle.servers)
            servers.append(makeServer(record));
        importedWorkspaces = bundle.workspaces;
        result.serversAdded = static_cast<int>(servers.size());
        result.workspacesAdded = static_cast<int>(importedWorkspaces.size());
    } else {
        // The merge works on copies. The saved servers and the published workspaces stay as they
        // are until the save below succeeds.
        servers = m_sources.savedServers.servers().get();
        exportMergeById(
            servers, bundle.servers, result.serversAdded, result.serversUpdated,
            result.serversSkipped,
            [](Server& server, const ExportableServer& record) {
                // Refusing before the first assignment leaves the server wholly as it was, name
                // included.
                if (exportWouldMovePassword(server, record))
                    return false;
                // Just these four fields follow the record. The login method and lifetime token of
                // the saved server stay.
                server.displayName = record.name;
                server.hostname = record.hostname;
                server.port = record.port;
                server.username = record.username;
                return true;
            },
            makeServer);
        importedWorkspaces = m_workspaces.get();
        exportMergeById(
            importedWorkspaces, bundle.workspaces, result.workspacesAdded, result.workspacesUpdated,
            result.workspacesSkipped,
            [](Workspace& workspace, const Workspace& record) {
                // The record replaces the workspace whole, items included; the two item lists are
                // not merged.
                workspace = record;
                return true;
            },
            [](const Workspace& record) { return record; });
    }

    // Built from the servers as they will be after the import. endpointServerKey would still see
    // the old ones and miss the endpoints that the bundle brings.
    QHash<QUuid, QString> endpoints;
    for (const Server& server : std::as_const(servers))
        endpoints.insert(server.id, endpointKeyOf(server));
    const Workspace::ServerKey serverKey = [endpoints](const QUuid& id) {
        return endpoints.value(id, json::uuidText(id));
    };
    // Unlike withDeduplicatedItems this does not set a new date, so imported workspaces keep the
    // date they came with.
    for (Workspace& workspace : importedWorkspaces)
        workspace.items = Workspace::deduplicatedItems(workspace.items, serverKey);

    try {
        // Refers to the list rather than copying it, so the list must not change until
        // importServers has returned.
        ImportedWorkspacesSave workspacesSave(*m_sources.workspaceStore, importedWorkspaces);
        // The servers are moved away here and cannot be used below, which is why the endpoint keys
        // were collected earlier.
        m_sources.savedServersAsking.importServers(std::move(servers), workspacesSave);
    } catch (const std::exception& error) {
        m_sources.notices.reportSaveFailure(importedSource,
                                            QStringLiteral("Couldn't save the imported data: ") +
                                                QString::fromUtf8(error.what()));
        // Thrown on after the report, so the caller learns of the failure too. The published
        // workspaces have not been touched at this point.
        throw;
    }

    // The import wrote the workspaces as well, so success is noted for the ordinary save and for
    // the import.
    m_sources.notices.noteSaveSucceeded(QStringLiteral("workspaces"));
    m_sources.notices.noteSaveSucceeded(importedSource);
    std::stable_sort(importedWorkspaces.begin(), importedWorkspaces.end(), bySortIndex);
    // Published last, once the save has gone through, and sorted as loadWorkspaces would sort it.
    m_workspaces.set(importedWorkspaces);
    return result;
}

} // namespace pelicarte
