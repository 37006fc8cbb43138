// Session titles: remembered titles on file, live titles of sampled sessions, cached titles of
// filed sessions, host-name noise and what the agents publish beside their tmux sessions.
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/SidecarReads.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/persistence/PersistedSessionTitle.h"
#include "PelicarteCore/persistence/ProvisionalTitle.h"
#include "PelicarteCore/policy/FavoriteReconnect.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <algorithm>

namespace pelicarte {

namespace {

// An absent text and an empty one count the same.
bool holdsText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// The new reference, with what a stored sighting of the same conversation adds.
ProviderSessionRef mergedReference(ProviderSessionRef fresh,
                                   const std::optional<ProviderSessionRef>& stored) {
    // If either side is unusable, the fresh reference goes back as it came.
    if (fresh.isUsable() && stored && stored->isUsable())
        fresh.mergeMissingMetadata(*stored);
    return fresh;
}

// Trims blanks but not line breaks.
QString trimmedBlanks(const QString& text) {
    // isSpace also accepts line breaks, hence the two exclusions. Two blanks, "a", a line break
    // and a blank become "a" and the line break: the walk from the end stops at the break. Text of
    // blanks alone comes out empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Sockets are compared in canonical form, so two spellings of one socket still name the same
// session.
bool sameSession(const QString& sessionName, const std::optional<QString>& socket,
                 const QString& otherName, const std::optional<QString>& otherSocket) {
    return sessionName == otherName &&
           Workspace::canonicalSocket(socket) == Workspace::canonicalSocket(otherSocket);
}

// Compares the keys and ignores the titles. Keys in a hash are unique, so equal sizes and
// containment one way prove that the sets are equal.
bool sameKeys(const QHash<LiveTitleKey, QString>& one, const QHash<LiveTitleKey, QString>& other) {
    return one.size() == other.size() &&
           std::all_of(one.keyBegin(), one.keyEnd(),
                       [&](const LiveTitleKey& key) { return other.contains(key); });
}

// Returns whether the value was new. An equal value never reaches modify, so reading the same
// records again does not count as a change.
template <typename Value>
bool storeIfDifferent(Published<QHash<LiveTitleKey, Value>>& map, const LiveTitleKey& key,
                      const Value& value) {
    const auto stored = map.get().constFind(key);
    if (stored != map.get().cend() && *stored == value)
        return false;
    map.modify([&](QHash<LiveTitleKey, Value>& entries) { entries.insert(key, value); });
    return true;
}

// How an agent-id record is kept: its path always, a reference only for these kinds; nothing at
// all for an agent not listed here.
struct AgentRecordForm {
    std::optional<AgentKind> referenceKind;
};

// The two levels of optional differ: an empty result drops the record, while a form without a kind
// keeps its path but builds no reference. Names match exactly, so "Codex" with a capital is not
// listed.
std::optional<AgentRecordForm> recordForm(const QString& agent) {
    if (agent == u"codex")
        return AgentRecordForm{AgentKind::codex};
    if (agent == u"gemini")
        return AgentRecordForm{AgentKind::gemini};
    if (agent == u"qwen")
        return AgentRecordForm{AgentKind::qwen};
    if (agent == u"antigravity")
        return AgentRecordForm{std::nullopt};
    return std::nullopt;
}

bool isBusyMark(QChar character) {
    return character == u'*' || character == QChar(0x2733);
}

} // namespace

SessionTitles::SessionTitles(Sources sources) : m_sources(std::move(sources)) {
    // The revision counts changes to the set of keys, so a new title under a known key leaves it
    // alone.
    m_liveSessionTitles.observe([this](const QHash<LiveTitleKey, QString>& old) {
        if (!sameKeys(old, m_liveSessionTitles.get()))
            ++m_liveTitleKeysRevision;
    });
    connect(&m_sources.statusSampling, &StatusSamplingReading::paneTitleSeen, this,
            &SessionTitles::notePaneTitle);
}

// Qt discards queued calls to a destroyed receiver, so a batch still waiting is landed here or its
// titles would never be saved. The store and the workspace list in m_sources must therefore still
// be alive at this point.
SessionTitles::~SessionTitles() {
    if (m_recordedTitles)
        landRecordedTitles();
}

// Strips leading marks one at a time, with the blanks between them: "* * Fix build" becomes "* Fix
// build" and then "Fix build". A title made only of marks becomes empty, which notePaneTitle
// ignores.
QString SessionTitles::cleanAssistantTitle(const QString& title) {
    QString text = title.trimmed();
    while (!text.isEmpty() && isBusyMark(text.front()))
        text = text.mid(1).trimmed();
    return text;
}

void SessionTitles::notePaneTitle(const SessionStateKey& key, const QString& paneTitle) {
    const QString title = cleanAssistantTitle(paneTitle);
    // A pane title that merely repeats the session name tells nothing and is dropped.
    if (!title.isEmpty() && title != key.sessionName)
        recordLiveSessionTitle(key.serverId, key.sessionName, key.socketName, title);
}

// ---- Remembered and cached titles ----

void SessionTitles::loadProvisionalTitles(
    const std::shared_ptr<ListStoring<ProvisionalTitle>>& store) {
    const std::optional<QList<ProvisionalTitle>> list = curatedlists::storedOrEmpty(store);
    // No list leaves the current titles in place, whereas an empty list goes on and clears them.
    if (!list)
        return;
    QHash<QString, QString> titles;
    // When a session id occurs twice, the later entry wins.
    for (const ProvisionalTitle& title : *list)
        titles.insert(title.sessionId, title.title);
    m_provisionalTitlesBySessionId.set(titles);
}

void SessionTitles::noteProvisionalTitle(const QString& sessionId, const QString& title) {
    m_provisionalTitlesBySessionId.modify(
        [&](QHash<QString, QString>& map) { map.insert(sessionId, title); });
}

void SessionTitles::dropProvisionalTitles(const QSet<QString>& sessionIds) {
    m_provisionalTitlesBySessionId.modify([&](QHash<QString, QString>& map) {
        for (const QString& id : sessionIds)
            map.remove(id);
    });
}

// Marks a title request as running until noteProvisionalTitleAnswered is called with the same id.
// Asking twice still needs only one answer, since the ids form a set.
void SessionTitles::noteProvisionalTitleAsked(const QString& sessionId) {
    m_provisionalTitleInFlight.modify([&](QSet<QString>& ids) { ids.insert(sessionId); });
}

void SessionTitles::noteProvisionalTitleAnswered(const QString& sessionId) {
    // An answer for an id that is not in flight leaves the published set untouched.
    if (m_provisionalTitleInFlight.get().contains(sessionId))
        m_provisionalTitleInFlight.modify([&](QSet<QString>& ids) { ids.remove(sessionId); });
}

// The key is passed on with its socket spelled as the caller gave it, which is why
// resolvedClaudeSessionId tries several spellings.
void SessionTitles::noteSessionConversation(const LiveTitleKey& key,
                                            const QString& conversationId) {
    setEntry(m_claudeSessionIdsByTmux, key, std::optional(conversationId));
}

void SessionTitles::noteSessionConversationOwner(const LiveTitleKey& key,
                                                 const QString& ownerUser) {
    setEntry(m_claudeOwnerUsersByTmux, key, std::optional(ownerUser));
}

void SessionTitles::noteLastHumanTurn(const QString& sessionId, const QDateTime& at) {
    const auto& stored = m_lastHumanTurnBySessionId.get();
    // Only an equal time is skipped. Any other replaces the known one, even if it is earlier, so
    // the last report counts.
    if (const auto known = stored.constFind(sessionId); known != stored.cend() && *known == at)
        return;
    m_lastHumanTurnBySessionId.modify([&](auto& map) { map.insert(sessionId, at); });
}

void SessionTitles::loadSessionTitles() {
    if (!m_sources.store)
        return;
    try {
        const QList<PersistedSessionTitle> stored = m_sources.store->loadAll();
        m_restoredSessionTitles.modify([&](QHash<LiveTitleKey, QString>& titles) {
            for (const PersistedSessionTitle& title : stored) {
                // Canonical sockets make these keys match the ones rememberQuietly writes;
                // otherwise one session could hold two remembered titles.
                const LiveTitleKey key{title.serverId, title.tmuxSessionName,
                                       Workspace::canonicalSocket(title.socketName)};
                titles.insert(key, title.title);
                m_restoredSessionTitleSeenAt.insert(key, title.updatedAt);
            }
        });
    } catch (const std::exception&) {
        // A failed load empties both maps together, so no seen time is left without its title.
        m_restoredSessionTitles.set({});
        m_restoredSessionTitleSeenAt.clear();
    }
}

// Runs the change only on items of this server, as the comparison comes first. The callback
// returns whether it altered the item, and callers use the overall result to decide whether the
// workspaces need saving.
bool SessionTitles::changeItemsOf(const QUuid& serverId,
                                  const std::function<bool(WorkspaceItem&)>& change) {
    return m_sources.workspaceListAsking.changeItems(
        [&](WorkspaceItem& item) { return item.serverId == serverId && change(item); });
}

// Returns true only when the remembered text changed. The change is announced here but not
// written: the caller calls persistSessionTitles, once for a whole pass.
bool SessionTitles::noteRestoredSessionTitle(const LiveTitleKey& key, const QString& title) {
    if (!rememberQuietly(key, title))
        return false;
    m_restoredSessionTitles.announceChanges();
    return true;
}

bool SessionTitles::rememberQuietly(const LiveTitleKey& key, const QString& title) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return false;
    const LiveTitleKey canonical{key.serverId, key.sessionName,
                                 Workspace::canonicalSocket(key.socketName)};
    // The time is refreshed before the comparison, so a title that stays the same still counts as
    // recently seen when persistSessionTitles drops the oldest. The new time alone triggers no
    // save; it goes out with the next one.
    m_restoredSessionTitleSeenAt.insert(canonical, m_sources.clock.now());
    if (!entryDiffers(m_restoredSessionTitles.get(), canonical, std::optional(trimmed)))
        return false;
    // Nobody is told of this change here. noteRestoredSessionTitle announces it at once, and
    // recordLiveSessionTitle leaves that to landRecordedTitles.
    m_restoredSessionTitles.changeQuietly(
        [&](QHash<LiveTitleKey, QString>& map) { map.insert(canonical, trimmed); });
    return true;
}

void SessionTitles::persistSessionTitles() {
    const auto& store = m_sources.store;
    if (!store)
        return;
    const QDateTime now = m_sources.clock.now();
    QList<PersistedSessionTitle> records;
    const QHash<LiveTitleKey, QString>& titles = m_restoredSessionTitles.get();
    // A title without a seen time is treated as seen now, which puts it among the last to be
    // dropped.
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        records.append({it.key().serverId, it.key().sessionName, it.key().socketName, it.value(),
                        m_restoredSessionTitleSeenAt.value(it.key(), now)});
    // Over the cap, the most recently seen titles stay. With a cap of two and titles seen at
    // 10:00, 12:00 and 11:00, the one from 10:00 goes.
    if (records.size() > restoredSessionTitlesCap) {
        std::stable_sort(records.begin(), records.end(),
                         [](const PersistedSessionTitle& a, const PersistedSessionTitle& b) {
                             return a.updatedAt > b.updatedAt;
                         });
        records.resize(restoredSessionTitlesCap);
        // Both maps are rebuilt from the surviving records, so memory holds the same titles as the
        // list about to be written.
        QHash<LiveTitleKey, QString> kept;
        m_restoredSessionTitleSeenAt.clear();
        for (const PersistedSessionTitle& record : records) {
            const LiveTitleKey key{record.serverId, record.tmuxSessionName, record.socketName};
            kept.insert(key, record.title);
            m_restoredSessionTitleSeenAt.insert(key, record.updatedAt);
        }
        m_restoredSessionTitles.set(kept);
    }
    try {
        store->saveAll(records);
    } catch (const std::exception&) {
        // The next save writes the whole map again.
    }
}

// Takes a title seen in a running session and gathers it into a batch. The live and remembered
// maps change at once but quietly; announcing, saving and updating workspace items wait for
// landRecordedTitles.
void SessionTitles::recordLiveSessionTitle(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName,
                                           const QString& title) {
    const QString cleaned = SessionTitleFilter::clean(title);
    // Checked before the batch is opened, so a rejected title schedules no landing.
    if (cleaned.isEmpty() || cleaned == sessionName || !isUsefulSessionTitle(cleaned, serverId))
        return;
    // The first title of a batch queues the landing, and later ones join until the event loop runs
    // it. Five titles recorded in one go thus cause one landing and at most one save of each
    // store.
    if (!m_recordedTitles) {
        m_recordedTitles.emplace();
        QMetaObject::invokeMethod(this, &SessionTitles::landRecordedTitles, Qt::QueuedConnection);
    }
    const LiveTitleKey key{serverId, sessionName, socketName};
    if (entryDiffers(m_liveSessionTitles.get(), key, std::optional(cleaned))) {
        // Has to run before the insert below, after which the key would always be found. A
        // replaced title does not raise the revision.
        if (!m_liveSessionTitles.get().contains(key))
            ++m_liveTitleKeysRevision;
        m_liveSessionTitles.changeQuietly(
            [&](QHash<LiveTitleKey, QString>& titles) { titles.insert(key, cleaned); });
        m_recordedTitles->live = true;
    }
    if (rememberQuietly(key, cleaned))
        m_recordedTitles->restored = true;
    // Filled even if neither map changed, so a workspace item with an outdated title is still
    // corrected. A second title for the same session within the batch replaces the first.
    m_recordedTitles->cached.insert({serverId, sessionName, Workspace::canonicalSocket(socketName)},
                                    cleaned);
}

void SessionTitles::landRecordedTitles() {
    // The batch is taken out before anything is announced, so a title recorded by a listener opens
    // a new batch with its own landing. A batch must exist, since the optional is dereferenced
    // unchecked; the queued call and the destructor both rely on that.
    const RecordedTitles recorded = *std::exchange(m_recordedTitles, std::nullopt);
    if (recorded.live)
        m_liveSessionTitles.announceChanges();
    if (recorded.restored) {
        m_restoredSessionTitles.announceChanges();
        persistSessionTitles();
    }
    // Items are matched by canonical socket, like the keys of the batch. An item that already has
    // the title reports no change, and the workspaces are saved only if some item did change.
    if (m_sources.workspaceListAsking.changeItems([&](WorkspaceItem& item) {
            const auto cached = recorded.cached.constFind(
                {item.serverId, item.tmuxSessionName, Workspace::canonicalSocket(item.socketName)});
            if (cached == recorded.cached.cend() || item.cachedTitle == *cached)
                return false;
            item.cachedTitle = *cached;
            return true;
        }))
        m_sources.workspaceListAsking.saveWorkspaces();
}

// Goes through the sessions last listed for the server and remembers their useful titles, also
// giving them to workspace items that have none. An unknown server yields an empty list and
// nothing happens.
void SessionTitles::backfillCachedTitles(const QUuid& serverId) {
    const QList<TmuxSession> sessions =
        m_sources.directory.sessionsByServerId().get().value(serverId);
    bool titlesChanged = false;
    bool workspacesChanged = false;
    for (const TmuxSession& session : sessions) {
        if (!session.title)
            continue;
        const QString title = SessionTitleFilter::clean(*session.title);
        if (title.isEmpty() || title == session.name || !isUsefulSessionTitle(title, serverId))
            continue;
        if (noteRestoredSessionTitle({serverId, session.name, session.socketName}, title))
            titlesChanged = true;
        const std::optional<QString> socket = Workspace::canonicalSocket(session.socketName);
        // Unlike landRecordedTitles, this never overwrites: an item with a cached title keeps it,
        // even if the listed title differs.
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (item.tmuxSessionName != session.name ||
                    Workspace::canonicalSocket(item.socketName) != socket ||
                    holdsText(item.cachedTitle))
                    return false;
                item.cachedTitle = title;
                return true;
            }))
            workspacesChanged = true;
    }
    // Saving waits until the loop is over, so many sessions still cost one write per store.
    if (workspacesChanged)
        m_sources.workspaceListAsking.saveWorkspaces();
    if (titlesChanged)
        persistSessionTitles();
}

// Removes titles that no longer pass isUsefulSessionTitle. Its answer depends on the saved server
// and its remote host name, which can become known or change after a title was accepted, so stored
// titles need checking again.
void SessionTitles::scrubCachedTitleNoise(const QUuid& serverId) {
    if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
            if (!holdsText(item.cachedTitle) || isUsefulSessionTitle(*item.cachedTitle, serverId))
                return false;
            item.cachedTitle.reset();
            return true;
        }))
        m_sources.workspaceListAsking.saveWorkspaces();

    // Keys are collected first, so no map changes while it is walked.
    const auto noise = [&](const QHash<LiveTitleKey, QString>& titles) {
        QList<LiveTitleKey> keys;
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            if (it.key().serverId == serverId && !isUsefulSessionTitle(it.value(), serverId))
                keys.append(it.key());
        return keys;
    };
    // Live titles are not written to the store, so dropping them requires no save.
    if (const QList<LiveTitleKey> live = noise(m_liveSessionTitles.get()); !live.isEmpty())
        m_liveSessionTitles.modify([&](QHash<LiveTitleKey, QString>& titles) {
            for (const LiveTitleKey& key : live)
                titles.remove(key);
        });
    const QList<LiveTitleKey> restored = noise(m_restoredSessionTitles.get());
    if (restored.isEmpty())
        return;
    m_restoredSessionTitles.modify([&](QHash<LiveTitleKey, QString>& titles) {
        for (const LiveTitleKey& key : restored) {
            titles.remove(key);
            // The seen time goes with its title, keeping the two maps on the same keys.
            m_restoredSessionTitleSeenAt.remove(key);
        }
    });
    persistSessionTitles();
}

std::optional<QString>
SessionTitles::firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const {
    // Cached titles are looked up under the socket exactly as spelled, without the canonical form
    // used for conversations.
    const auto& titles = workspaceItemIndex().cachedTitles;
    const auto title = titles.constFind({serverId, sessionName, socketName});
    return title == titles.cend() ? std::nullopt : std::optional(*title);
}

// Each workspace's first item of a session gives its cached title, the first workspace whose
// item has one winning; the first item of any workspace with a conversation gives that, under
// the canonical socket.
const SessionTitles::WorkspaceItemIndex& SessionTitles::workspaceItemIndex() const {
    // The index keeps its own copy of the list, which shares its data until the list is changed.
    // Being still shared therefore proves that nothing changed, without comparing any items. The
    // returned reference is good only until a later call rebuilds the index.
    const QList<Workspace>& workspaces = m_sources.workspaceList.workspaces().get();
    if (m_workspaceItemIndex && workspaces.isSharedWith(m_workspaceItemIndex->workspaces))
        return *m_workspaceItemIndex;
    WorkspaceItemIndex index{workspaces, {}, {}};
    for (const Workspace& workspace : workspaces) {
        // Starts afresh for each workspace. If the first item of a session has no title and the
        // second has "Build", this workspace gives none, because the second is already seen; a
        // later workspace may still supply one.
        QSet<LiveTitleKey> seen;
        for (const WorkspaceItem& item : workspace.items) {
            const LiveTitleKey key{item.serverId, item.tmuxSessionName, item.socketName};
            if (!seen.contains(key) && holdsText(item.cachedTitle) &&
                !index.cachedTitles.contains(key))
                index.cachedTitles.insert(key, *item.cachedTitle);
            seen.insert(key);
            const LiveTitleKey canonical{item.serverId, item.tmuxSessionName,
                                         Workspace::canonicalSocket(item.socketName)};
            // The seen set plays no part here, so a later item in the same workspace can supply
            // the conversation when the first has none.
            if (holdsText(item.claudeConversationId) && !index.conversationIds.contains(canonical))
                index.conversationIds.insert(canonical, *item.claudeConversationId);
        }
    }
    m_workspaceItemIndex = std::move(index);
    return *m_workspaceItemIndex;
}

bool SessionTitles::isUsefulSessionTitle(const QString& title, const QUuid& serverId) const {
    const Server* server = m_sources.savedServers.savedServer(serverId);
    // Without a saved server there are no names to compare the title with, so any title that is
    // not blank is accepted.
    if (!server)
        return !title.trimmed().isEmpty();
    QList<QString> additional;
    if (const auto remote =
            m_sources.directory.remoteHostnamesByServerId().get().constFind(serverId);
        remote != m_sources.directory.remoteHostnamesByServerId().get().cend())
        additional.append(*remote);
    // The payload joins the names handed to the filter only for this kind of authentication.
    if (server->authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig)
        additional.append(server->authMethod.payload);
    return SessionTitleFilter::isUseful(title, server->displayName, server->hostname,
                                        server->username, additional);
}

// Goes from the most direct source to the least: the live id under the exact key, live ids under
// other spellings of the socket, the conversation of a workspace item, then a starred session. The
// first non-empty id wins.
std::optional<QString>
SessionTitles::resolvedClaudeSessionId(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const LiveTitleKey& exactKey) const {
    const auto& live = m_claudeSessionIdsByTmux.get();
    if (const auto exact = live.constFind(exactKey); exact != live.cend() && !exact->isEmpty())
        return *exact;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    // When the canonical socket is absent, live keys may still hold it as absent, empty or
    // "default", so each is tried in that order. A named socket has just its canonical spelling to
    // try.
    const QList<std::optional<QString>> otherSpellings =
        socket ? QList<std::optional<QString>>{socket}
               : QList<std::optional<QString>>{std::nullopt, QString(), QStringLiteral("default")};
    for (const std::optional<QString>& spelling : otherSpellings)
        if (const auto id = live.constFind({serverId, sessionName, spelling});
            id != live.cend() && !id->isEmpty())
            return *id;
    // The index takes in only non-empty conversation ids, so finding one is enough.
    const auto& conversations = workspaceItemIndex().conversationIds;
    if (const auto id = conversations.constFind({serverId, sessionName, socket});
        id != conversations.cend())
        return *id;
    const auto sameSession = [&](const QUuid& id, const QString& name,
                                 const std::optional<QString>& itemSocket) {
        return id == serverId && name == sessionName &&
               Workspace::canonicalSocket(itemSocket) == socket;
    };
    for (const StarredSession& star : m_sources.favorites.starredSessions().get())
        if (sameSession(star.serverId, star.tmuxSessionName, star.socketName) &&
            !star.claudeConversationId.value_or(QString()).isEmpty())
            return star.claudeConversationId;
    return std::nullopt;
}

// ---- Sidecars ----

QCoro::Task<void> SessionTitles::applySidecarTitles(QUuid serverId, const TmuxService& service,
                                                    CancellationToken cancellation) {
    // The read can outlast this object, so the wait is tied to it by whileAlive, and the failure
    // path returns without touching a member. The service is held by reference, so the caller has
    // to keep it alive until the task ends.
    SidecarReads reads;
    try {
        reads = co_await whileAlive(
            this, SidecarReads::read(service, std::make_shared<PaneBindingMemory>(), cancellation));
    } catch (...) {
        co_return;
    }
    applySidecarReads(serverId, reads);
}

void SessionTitles::applySidecarReads(const QUuid& serverId, const SidecarReads& reads) {
    // Missing sidecars stop the pass before the signal. An empty list is different: it still emits
    // the signal and lets the agent ids through.
    if (!reads.sidecars)
        return;
    // Emitted before any record is applied, so a directly connected listener still finds the
    // previous titles.
    Q_EMIT sidecarsRead(serverId);
    // A cancelled read of the other agents' ids ends the pass; a failed one leaves their paths
    // and references as they were.
    if (reads.agentIdsCancelled)
        return;
    // The agents' ids come before the sidecar records, so where both name one session, the Claude
    // reference is written last and stays.
    if (reads.agentIds)
        ingestAgentSessionIds(*reads.agentIds, serverId);
    if (!reads.sidecars->isEmpty())
        applySidecarRecords(serverId, *reads.sidecars);
}

// Spreads each record over the live maps, the remembered titles, the favourites and the matching
// workspace items. The four flags gather what changed, so each store is saved at most once after
// the loop.
void SessionTitles::applySidecarRecords(const QUuid& serverId,
                                        const QList<TmuxListParser::SidecarTitle>& records) {
    bool workspacesChanged = false;
    bool titlesChanged = false;
    bool starredChanged = false;
    bool idsChanged = false;
    for (const TmuxListParser::SidecarTitle& record : records) {
        const QString title = SessionTitleFilter::clean(record.title);
        const std::optional<QString> id =
            record.claudeSessionId && !record.claudeSessionId->isEmpty() ? record.claudeSessionId
                                                                         : std::nullopt;
        // The usefulness check rejects only records without an id. With an id the title is taken
        // even if it looks like noise, and a record with neither id nor title still goes on to
        // deliver its owner.
        if (!id && !title.isEmpty() && !isUsefulSessionTitle(title, serverId))
            continue;
        const LiveTitleKey key{serverId, record.sessionName, record.socketName};
        if (!title.isEmpty()) {
            storeIfDifferent(m_liveSessionTitles, key, title);
            if (noteRestoredSessionTitle(key, title))
                titlesChanged = true;
        }
        std::optional<ProviderSessionRef> reference;
        if (id) {
            if (storeIfDifferent(m_claudeSessionIdsByTmux, key, *id))
                idsChanged = true;
            reference = ProviderSessionRef::claude(*id, record.ownerUser);
            // Adds the metadata known from the saved item to the live reference, which would
            // otherwise hold only the id and owner.
            const ProviderSessionRef merged = mergedReference(
                *reference, m_sources.workspaceList
                                .savedItemFields(serverId, record.sessionName, record.socketName)
                                .providerSessionRef);
            storeIfDifferent(m_providerSessionRefsByTmux, key, merged);
        }
        if (record.ownerUser)
            if (const QString owner = trimmedBlanks(*record.ownerUser); !owner.isEmpty())
                storeIfDifferent(m_claudeOwnerUsersByTmux, key, owner);
        FavoriteReconnect::LiveSnapshot live;
        live.conversationId = record.claudeSessionId;
        live.ownerUser = record.ownerUser;
        live.title = title.isEmpty() ? std::nullopt : std::optional(title);
        if (record.claudeSessionId)
            live.providerSessionRef =
                ProviderSessionRef::claude(*record.claudeSessionId, record.ownerUser);
        if (m_sources.favoritesAsking.captureFavoriteSnapshot(serverId, record.sessionName,
                                                              record.socketName, live))
            starredChanged = true;
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (!sameSession(record.sessionName, record.socketName, item.tmuxSessionName,
                                 item.socketName))
                    return false;
                bool changed = false;
                // A sidecar title replaces an existing cached title, while an empty one leaves it
                // alone.
                if (!title.isEmpty() && item.cachedTitle != title) {
                    item.cachedTitle = title;
                    changed = true;
                }
                if (id) {
                    if (item.claudeConversationId != id) {
                        item.claudeConversationId = id;
                        changed = true;
                    }
                    // Merged afresh with this item's own reference. The dereference is sound
                    // because the reference is set whenever there is an id.
                    const std::optional<ProviderSessionRef> merged =
                        mergedReference(*reference, item.providerSessionRef);
                    // Comparing after the merge means that a repeated record leaves the item equal
                    // and causes no save.
                    if (item.providerSessionRef != merged) {
                        item.providerSessionRef = merged;
                        changed = true;
                    }
                }
                return changed;
            }))
            workspacesChanged = true;
    }
    if (workspacesChanged)
        m_sources.workspaceListAsking.saveWorkspaces();
    if (titlesChanged)
        persistSessionTitles();
    if (starredChanged)
        m_sources.favoritesAsking.saveStarred();
    // Comes last, so listeners find the maps, items and favourites already up to date.
    if (idsChanged)
        Q_EMIT claudeSessionIdsChanged();
}

// Replaces what is known of this server's agent sessions with the given records. It works on
// copies of four maps and sets them at the end, so no reader sees the state between the removal
// and the refill.
void SessionTitles::ingestAgentSessionIds(const QList<TmuxListParser::AgentSessionId>& records,
                                          const QUuid& serverId) {
    QHash<LiveTitleKey, QString> codexPaths = m_codexSessionPathsByTmux.get();
    QHash<LiveTitleKey, QString> geminiPaths = m_geminiSessionPathsByTmux.get();
    QHash<LiveTitleKey, QString> owners = m_agentSessionOwnersByTmux.get();
    QHash<LiveTitleKey, ProviderSessionRef> references = m_providerSessionRefsByTmux.get();
    const auto ofServer = [&](const LiveTitleKey& key) { return key.serverId == serverId; };
    // Clearing the server's entries first is what makes a session without a record lose its path.
    // Entries of other servers stay.
    codexPaths.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    geminiPaths.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    owners.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    // Claude references come from the sidecar records instead, so clearing them here would lose
    // them. A record below with the same key can still replace one.
    references.removeIf([&](const auto& entry) {
        return ofServer(entry.key()) && entry.value().agentKind != AgentKind::claude;
    });

    bool workspacesChanged = false;
    bool starredChanged = false;
    for (const TmuxListParser::AgentSessionId& record : records) {
        const std::optional<AgentRecordForm> form = recordForm(record.agent);
        if (!form)
            continue;
        const std::optional<AgentKind>& kind = form->referenceKind;
        // Only codex has a path map of its own; the gemini, qwen and antigravity paths share the
        // other one. A later record with the same key replaces the earlier path.
        const LiveTitleKey key{serverId, record.sessionName, record.socketName};
        (record.agent == u"codex" ? codexPaths : geminiPaths).insert(key, record.filePath);
        if (record.ownerUser)
            if (const QString owner = trimmedBlanks(*record.ownerUser); !owner.isEmpty())
                owners.insert(key, owner);
        // The path and owner are already kept by now. An antigravity record always stops here for
        // want of a kind, and so does any other whose session id is blank.
        if (!kind || record.sessionId.trimmed().isEmpty())
            continue;
        const ProviderSessionRef merged = mergedReference(
            ProviderSessionRef{*kind, record.sessionId, record.ownerUser, record.resumeProfile},
            m_sources.workspaceList.savedItemFields(serverId, record.sessionName, record.socketName)
                .providerSessionRef);
        references.insert(key, merged);
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (!sameSession(record.sessionName, record.socketName, item.tmuxSessionName,
                                 item.socketName))
                    return false;
                // Starts from the reference already merged above and fills in what this item
                // itself has stored.
                const std::optional<ProviderSessionRef> next =
                    mergedReference(merged, item.providerSessionRef);
                if (item.providerSessionRef == next)
                    return false;
                item.providerSessionRef = next;
                return true;
            }))
            workspacesChanged = true;
        // The conversation id and title are left unset, since these records carry neither for the
        // favourites.
        FavoriteReconnect::LiveSnapshot live;
        live.ownerUser = record.ownerUser;
        live.providerSessionRef = merged;
        if (m_sources.favoritesAsking.captureFavoriteSnapshot(serverId, record.sessionName,
                                                              record.socketName, live))
            starredChanged = true;
    }
    // The copies replace the published maps whole, so a change made to one of these maps during
    // the loop would be lost.
    m_codexSessionPathsByTmux.set(codexPaths);
    m_geminiSessionPathsByTmux.set(geminiPaths);
    m_agentSessionOwnersByTmux.set(owners);
    m_providerSessionRefsByTmux.set(references);
    // The saves follow the published maps, and a pass that altered no item or favourite writes
    // nothing.
    if (workspacesChanged)
        m_sources.workspaceListAsking.saveWorkspaces();
    if (starredChanged)
        m_sources.favoritesAsking.saveStarred();
}

} // namespace pelicarte
