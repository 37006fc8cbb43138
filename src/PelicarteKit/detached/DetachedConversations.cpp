// The detached conversations of every server: their refresh, the roster and its pool, the server
// copy to recover each from, and recovery one by one or in bulk.
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/detached/DetachedRecovering.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/EachServerAtOnce.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/TextCase.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/DetachedLiveCorrelator.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pelicarte {

namespace detached_conversations {

QSet<QString> lowerCased(const QSet<QString>& ids) {
    QSet<QString> lower;
    lower.reserve(ids.size());
    for (const QString& id : ids)
        lower.insert(TextCase::lower(id));
    return lower;
}

// Both the id and the open ids must already be in lower case, since the lookup compares them
// exactly.
bool isVisible(const KCRScriptParser::Entry& entry, const QString& lowerId,
               const QSet<QString>& lowerOpenIds) {
    return !entry.isSDKLaunched() && !entry.isDone() && !lowerOpenIds.contains(lowerId);
}

// Comparing first means a rebuild that arrives at the same value does not set it again.
template <typename T> void setIfChanged(Published<T>& value, const T& next) {
    if (value.get() != next)
        value.set(next);
}

template <typename Map> void removeServer(Published<Map>& byServer, const QUuid& serverId) {
    byServer.modify([&](Map& map) { map.remove(serverId); });
}

// Puts the bulk progress back to idle however the run ends, unless the service went meanwhile.
class BulkProgressReset {
public:
    // The reset callback may capture the owner's raw pointer, so the owner is held separately in a
    // QPointer that becomes null when it is destroyed.
    explicit BulkProgressReset(DetachedConversations* owner, std::function<void()> reset)
        : m_owner(owner), m_reset(std::move(reset)) {}
    ~BulkProgressReset() {
        if (m_owner)
            m_reset();
    }
    // A copy would run the reset a second time, possibly in the middle of a later run, so copying
    // is ruled out.
    BulkProgressReset(const BulkProgressReset&) = delete;
    BulkProgressReset& operator=(const BulkProgressReset&) = delete;

private:
    QPointer<DetachedConversations> m_owner;
    std::function<void()> m_reset;
};

} // namespace detached_conversations

// Deleting a server removes its listings. A change in the known conversation ids forces a rebuild,
// because those ids decide which rows are hidden as already open.
DetachedConversations::DetachedConversations(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.savedServers, &SavedServersReading::serverDeleted, this,
            &DetachedConversations::forgetDetachedClaudeSessions);
    connect(&m_sources.titles, &SessionTitlesReading::claudeSessionIdsChanged, this,
            &DetachedConversations::rebuildDetachedClaudeSessions);
}

qsizetype DetachedConversations::detachedSessionCount() const {
    return m_detachedClaudeSessions.get().size();
}

// ---- Refresh ----

QCoro::Task<void> DetachedConversations::refreshDetachedClaudeSessions(QUuid serverId) {
    // Nothing is contacted for a server that is no longer saved or whose authentication retries
    // are paused, and such a server is not marked as failed either.
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found || m_sources.serverConnections.authRetryPausedServerIds().get().contains(serverId))
        co_return;
    // Copied before the first suspension, because the pointer leads into the saved servers, which
    // may change while the connection is being made.
    const Server server = *found;
    std::shared_ptr<SSHConnection> opened;
    try {
        opened = co_await whileAlive(this, m_sources.connections.connectTo(server));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        // A failed connection leaves the earlier listings in place. It only records the error and
        // marks the server, which moves its copies behind those of available servers.
        m_sources.connections.noteConnectResult(serverId, std::current_exception());
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    // A null exception pointer reports that the connection succeeded.
    m_sources.connections.noteConnectResult(serverId, nullptr);
    // Declared before the service, and so destroyed after it, on each way out of the function.
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    try {
        // The service is passed by reference and lives in this coroutine's frame, so the listing
        // has to be awaited here and not merely started.
        co_await whileAlive(this, listDetachedConversationsOn(serverId, service));
    } catch (const CancellationError&) {
    }
}

// Three reads follow one another: the Claude listing, the parent links and the other agents. Each
// result is stored as soon as it arrives, but the roster is rebuilt only at the end or on failure.
// If the links cannot be read, the new Claude listing is kept beside the server's earlier links
// and agent rows.
QCoro::Task<void> DetachedConversations::listDetachedConversationsOn(QUuid serverId,
                                                                     const TmuxService& service) {
    QList<KCRScriptParser::Entry> claude;
    try {
        claude = co_await whileAlive(this, service.listDetachedClaudeSessions());
    } catch (const TmuxService::RecoverError& error) {
        // A missing kcr installation counts as an empty Claude listing and not as a failure. The
        // server's earlier Claude rows are replaced by none, and its links and other agents are
        // still read.
        if (error.kind() != TmuxService::RecoverError::Kind::kcrNotInstalled) {
            markDetachedRefreshFailed(serverId);
            co_return;
        }
    } catch (const CancellationError&) {
        // Caught ahead of the catch-all and passed on, because marking a failure would use members
        // of an object that may be gone.
        throw;
    } catch (...) {
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    noteClaudeListing(serverId, std::move(claude));

    QString links;
    try {
        links = co_await whileAlive(this, m_sources.parentLinks.readParentLinks(service));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    noteParentLinks(serverId, DetachedSessionParentMap::parse(links));

    QList<KCRScriptParser::Entry> others;
    // The kinds are read in turn over the same service and joined into one list, so their order
    // here is also the order of their rows.
    for (const AgentKind kind : AgentProfile::resumableNonClaudeKinds()) {
        try {
            others.append(co_await whileAlive(this, service.listResumableAgentSessions(kind)));
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A kind whose launcher fails adds no rows; the refresh still counts as a success.
        }
    }
    noteAgentListing(serverId, std::move(others));
    // The mark has to go before the rebuild, which reads it to order the servers. Otherwise this
    // server's copies would still be ranked as unavailable in the new roster.
    m_refreshFailedServerIds.remove(serverId);
    rebuildDetachedClaudeSessions();
}

void DetachedConversations::noteClaudeListing(const QUuid& serverId,
                                              QList<KCRScriptParser::Entry> entries) {
    // The new listing replaces the server's earlier one as a whole, so conversations that
    // disappeared there need no separate removal.
    m_detachedClaudeSessionsByServerId.modify(
        [&](auto& map) { map.insert(serverId, std::move(entries)); });
}

void DetachedConversations::noteParentLinks(const QUuid& serverId, QHash<QString, QString> links) {
    m_detachedParentLinksByServerId.modify(
        [&](auto& map) { map.insert(serverId, std::move(links)); });
}

void DetachedConversations::noteAgentListing(const QUuid& serverId,
                                             QList<KCRScriptParser::Entry> entries) {
    m_detachedAgentSessionsByServerId.modify(
        [&](auto& map) { map.insert(serverId, std::move(entries)); });
}

// The rebuild matters although no listing changed: the server now ranks behind the available ones,
// so a conversation held by two servers may be shown from the other copy.
void DetachedConversations::markDetachedRefreshFailed(const QUuid& serverId) {
    m_refreshFailedServerIds.insert(serverId);
    rebuildDetachedClaudeSessions();
}

// The in-flight flag covers the whole round, from before the first server is asked until the last
// one has finished. A single server's refresh called directly does not touch it.
QCoro::Task<void> DetachedConversations::refreshAllDetachedClaudeSessions() {
    noteRefreshStarted();
    QList<QUuid> ids;
    for (const Server& server : m_sources.savedServers.servers().get())
        ids.append(server.id);
    // A server's refresh swallows cancellation and returns normally, so the end of the await does
    // not prove that this object still exists. The flag is cleared only if it does.
    const QPointer<DetachedConversations> alive(this);
    co_await eachServerAtOnce(
        ids, [this](QUuid serverId) { return refreshDetachedClaudeSessions(serverId); });
    if (alive)
        noteRefreshFinished();
}

void DetachedConversations::noteRefreshStarted() {
    m_detachedRefreshInFlight.set(true);
}

void DetachedConversations::noteRefreshFinished() {
    m_detachedRefreshInFlight.set(false);
}

// What was stored is noted before the removals, since afterwards it could no longer be told.
// Parent links alone cause no rebuild, because the flat roster does not depend on them.
void DetachedConversations::forgetDetachedClaudeSessions(const QUuid& serverId) {
    const bool hadClaude = m_detachedClaudeSessionsByServerId.get().contains(serverId);
    const bool hadOther = m_detachedAgentSessionsByServerId.get().contains(serverId);
    if (hadClaude)
        detached_conversations::removeServer(m_detachedClaudeSessionsByServerId, serverId);
    if (hadOther)
        detached_conversations::removeServer(m_detachedAgentSessionsByServerId, serverId);
    if (m_detachedParentLinksByServerId.get().contains(serverId))
        detached_conversations::removeServer(m_detachedParentLinksByServerId, serverId);
    if (hadClaude || hadOther)
        rebuildDetachedClaudeSessions();
}

// ---- The roster and its pool ----

void DetachedConversations::rebuildDetachedClaudeSessions() {
    // The rows point into the stored listings, so the entries are copied into refs of their own
    // before anything is published.
    const QList<PoolRow> rows = searchPoolRows();
    QList<DetachedConversationRef> shown;
    const QList<qsizetype> order = rosterRows(rows);
    shown.reserve(order.size());
    for (const qsizetype row : order)
        shown.append({rows.at(row).serverId, *rows.at(row).entry});
    detached_conversations::setIfChanged(m_detachedClaudeSessions, shown);
    // This counts the whole pool, so it can exceed the number of conversations shown when the
    // display limit cuts the roster.
    detached_conversations::setIfChanged(m_detachedClaudeSessionsTotal, qint64(rows.size()));
    // Announced after both values are stored, and even when neither changed, so listeners can read
    // the new roster directly and must cope with an announcement that brings no difference.
    Q_EMIT rosterRebuilt();
}

// All rows in pool order when they fit; else the youngest, rows without an age last and rows of
// one age in pool order.
QList<qsizetype> DetachedConversations::rosterRows(const QList<PoolRow>& rows) {
    constexpr qsizetype limit = detachedConversationDisplayLimit;
    QList<qsizetype> shown;
    if (rows.size() <= limit) {
        shown.resize(rows.size());
        std::iota(shown.begin(), shown.end(), 0);
        return shown;
    }
    // Ages move on between refreshes: the texts of earlier ones are let go.
    if (m_recencyBySubtitle.size() > 2 * rows.size())
        m_recencyBySubtitle.clear();
    // Pairs compare by age first and by index second. With a limit of 2 and ages 50, unknown and
    // 50, the pairs are (50, 0), (unknown, 1) and (50, 2), so rows 0 and 2 are shown.
    QList<std::pair<double, qsizetype>> byAge;
    byAge.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        byAge.append({recencyOf(rows.at(i).entry->subtitle), i});
    // The index breaks ties, so the order is that of a stable sort.
    std::partial_sort(byAge.begin(), byAge.begin() + limit, byAge.end());
    shown.reserve(limit);
    for (qsizetype i = 0; i < limit; ++i)
        shown.append(byAge.at(i).second);
    return shown;
}

// Parsed ages are cached by the address of the text's buffer, which avoids hashing or parsing the
// text again on each rebuild. The cached value keeps its own QString, which holds the shared
// buffer alive, so the address cannot pass to a different text while the entry exists.
double DetachedConversations::recencyOf(const std::optional<QString>& subtitle) {
    // The largest double stands for an unknown age, so these rows sort behind those with an age
    // that could be read.
    constexpr double unknown = std::numeric_limits<double>::max();
    if (!subtitle)
        return unknown;
    auto found = m_recencyBySubtitle.constFind(subtitle->constData());
    if (found == m_recencyBySubtitle.cend())
        found = m_recencyBySubtitle.insert(
            subtitle->constData(),
            {*subtitle, KCRScriptParser::recencySeconds(subtitle).value_or(unknown)});
    return found->second;
}

// The nesting covers only the conversations in the displayed roster, not the whole pool.
QList<DetachedSessionParentMap::DetachedNode<DetachedConversationRef>>
DetachedConversations::detachedNodes() const {
    const auto& links = m_detachedParentLinksByServerId.get();
    return DetachedSessionParentMap::nest(
        m_detachedClaudeSessions.get(),
        [](const DetachedConversationRef& ref) { return ref.entry.sessionId; },
        [&links](const DetachedConversationRef& ref) -> std::optional<QString> {
            // The link is sought only under the ref's own server, so what another server recorded
            // about the same conversation does not affect the nesting.
            const auto server = links.constFind(ref.serverId);
            if (server == links.cend())
                return std::nullopt;
            const auto parent = server->constFind(ref.entry.sessionId);
            if (parent == server->cend())
                return std::nullopt;
            return *parent;
        });
}

QList<KCRScriptParser::Entry>
DetachedConversations::visibleDetachedEntries(const QList<KCRScriptParser::Entry>& entries,
                                              const QSet<QString>& openConversationIds) {
    // Lowered once here, so each entry needs a single exact lookup whatever case the ids were
    // given in. The entries keep their order.
    const QSet<QString> open = detached_conversations::lowerCased(openConversationIds);
    QList<KCRScriptParser::Entry> visible;
    for (const KCRScriptParser::Entry& entry : entries)
        if (detached_conversations::isVisible(entry, TextCase::lower(entry.sessionId), open))
            visible.append(entry);
    return visible;
}

// Gathers the conversation ids of the server's live sessions in lower case, as isVisible expects.
// A session whose id is unresolved or empty is skipped, so it hides nothing.
QSet<QString> DetachedConversations::openConversationIds(const QUuid& serverId) const {
    QSet<QString> ids;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        if (const std::optional<QString> id = m_sources.labels.resolvedClaudeSessionId(
                serverId, session.name, session.socketName,
                LiveTitleKey{serverId, session.name, session.socketName});
            id && !id->isEmpty())
            ids.insert(id->toLower());
    return ids;
}

// The rows hold pointers to entries inside byServer, so it must be a stored listing that stays
// unchanged for as long as the rows are used, not a temporary.
void DetachedConversations::appendVisibleRows(
    const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer, VisibleRows& into) const {
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server) {
        // Looking the server up also creates its row list when there is none, and a second call
        // for the same server appends to the rows of the first.
        QList<VisibleRow>& rows = into[server.key()];
        // The open conversations read every live session's title: not for a server without any.
        if (server->isEmpty())
            continue;
        // Worked out once per server, because a conversation open on one server does not hide the
        // copy listed on another at this stage.
        const QSet<QString> open = openConversationIds(server.key());
        rows.reserve(rows.size() + server->size());
        for (const KCRScriptParser::Entry& entry : *server)
            if (QString lowerId = TextCase::lower(entry.sessionId);
                detached_conversations::isVisible(entry, lowerId, open))
                rows.append({&entry, std::move(lowerId)});
    }
}

// A server is unavailable when its last refresh failed, when its snapshot is stale, or when its
// presentation is in the failed phase; one of these is enough. The result only ranks servers and
// hides none of their rows.
QSet<QUuid> DetachedConversations::unavailableServerIdsForDetachedDedupe() const {
    QSet<QUuid> unavailable = m_refreshFailedServerIds;
    const auto& stale = m_sources.staleSnapshots.staleSnapshotSince().get();
    for (auto server = stale.cbegin(); server != stale.cend(); ++server)
        unavailable.insert(server.key());
    // A server no connection attempt has published for is idle, which counts as available.
    const auto& shown = m_sources.serverConnections.serverPresentation().get();
    for (const Server& server : m_sources.savedServers.servers().get())
        if (const auto projection = shown.constFind(server.id);
            projection != shown.cend() &&
            projection->phase.kind() == ServerPresentationProjection::Phase::Kind::failed)
            unavailable.insert(server.id);
    return unavailable;
}

// A stable split in two passes: available servers first, then the rest, each group in its given
// order. With A, B, C and B unavailable the result is A, C, B.
QList<QUuid>
DetachedConversations::serverOrderPreferringAvailable(const QList<QUuid>& serverIds,
                                                      const QSet<QUuid>& unavailableServerIds) {
    QList<QUuid> ordered;
    ordered.reserve(serverIds.size());
    for (const QUuid& id : serverIds)
        if (!unavailableServerIds.contains(id))
            ordered.append(id);
    for (const QUuid& id : serverIds)
        if (unavailableServerIds.contains(id))
            ordered.append(id);
    return ordered;
}

// Saved servers come first in their saved order, followed by those that have rows but are not
// saved. Availability is applied last, so an available unsaved server ranks ahead of an
// unavailable saved one.
QList<QUuid> DetachedConversations::detachedServerOrder(const VisibleRows& byServer) const {
    QList<QUuid> ids;
    QSet<QUuid> saved;
    for (const Server& server : m_sources.savedServers.servers().get()) {
        ids.append(server.id);
        saved.insert(server.id);
    }
    // The hash yields these servers in no fixed order, so the order among several unsaved ones
    // should not be relied on.
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server)
        if (!saved.contains(server.key()))
            ids.append(server.key());
    return serverOrderPreferringAvailable(ids, unavailableServerIdsForDetachedDedupe());
}

// Returns copies of the entries, so the result stays valid after the listings change, unlike the
// rows it is made from.
QList<DetachedConversationRef> DetachedConversations::detachedConversationSearchPool() const {
    const QList<PoolRow> rows = searchPoolRows();
    QList<DetachedConversationRef> pool;
    pool.reserve(rows.size());
    for (const PoolRow& row : rows)
        pool.append({row.serverId, *row.entry});
    return pool;
}

// Merges the visible rows of the servers into one list without duplicates. The returned rows point
// into the published listings and become invalid once those are modified.
QList<DetachedConversations::PoolRow> DetachedConversations::searchPoolRows() const {
    VisibleRows byServer;
    // Claude rows are added before the other agents' rows, so on each server they take the earlier
    // positions in the passes below.
    appendVisibleRows(m_detachedClaudeSessionsByServerId.get(), byServer);
    appendVisibleRows(m_detachedAgentSessionsByServerId.get(), byServer);

    // Pass by pass, the next row of every server in order: a conversation comes from the copy
    // that stands earliest in its server's list, ties going to the server first in the order.
    // A conversation already running live takes its place in the order but is not listed.
    struct ServerRows {
        QUuid id;
        const QList<VisibleRow>* rows;
        DetachedLiveCorrelator::LiveIndex live;
    };
    const auto& sessions = m_sources.directory.sessionsByServerId().get();
    QList<ServerRows> servers;
    qsizetype rowCount = 0;
    // Servers without a row list are left out. The stored pointers into byServer stay valid
    // because it is not changed from here on.
    for (const QUuid& id : detachedServerOrder(byServer))
        if (const auto found = byServer.constFind(id); found != byServer.cend()) {
            // The live index is built once per server and reused for each of its rows.
            servers.append({id, &*found, DetachedLiveCorrelator::LiveIndex(sessions.value(id))});
            // The sum counts duplicates too, so it is an upper bound that lets the pool and the
            // set grow without reallocating.
            rowCount += found->size();
        }
    QList<PoolRow> pool;
    pool.reserve(rowCount);
    QSet<QString> taken;
    taken.reserve(rowCount);
    // With A listing x, y and B listing y, z, pass 0 takes x from A and y from B. Pass 1 skips A's
    // y as taken and adds z from B, so the pool is x, y, z.
    for (qsizetype position = 0;; ++position) {
        bool tookAny = false;
        for (const ServerRows& server : servers) {
            if (position >= server.rows->size())
                continue;
            // Set before the duplicate test, because a pass made up only of duplicates must not
            // end the loop while longer lists still have rows.
            tookAny = true;
            const VisibleRow& row = server.rows->at(position);
            // One lookup: the set grows only for a conversation not taken yet.
            const qsizetype takenBefore = taken.size();
            // The id is recorded before the live check, so a conversation running live on this
            // server is not listed from a later copy on another one.
            taken.insert(row.lowerId);
            if (taken.size() == takenBefore)
                continue;
            if (!server.live.liveMatch(row.entry->sessionId))
                pool.append({server.id, row.entry});
        }
        if (!tookAny)
            break;
    }
    return pool;
}

// ---- The copy to recover from ----

QList<DetachedConversationRef>
DetachedConversations::matchingDetachedRefs(const DetachedConversationRef& ref) const {
    // The search goes through the full listings and not the visible rows, so a copy that the
    // roster hides can still be found. The agent kind must match as well as the id, compared
    // without regard to case.
    const QString wanted = ref.entry.sessionId.toLower();
    QList<DetachedConversationRef> copies;
    for (const auto* byServer :
         {&m_detachedClaudeSessionsByServerId.get(), &m_detachedAgentSessionsByServerId.get()})
        for (auto server = byServer->cbegin(); server != byServer->cend(); ++server)
            for (const KCRScriptParser::Entry& entry : *server)
                if (entry.agentKind == ref.entry.agentKind && entry.sessionId.toLower() == wanted)
                    copies.append({server.key(), entry});
    return copies;
}

// Picks the first copy on the earliest server in the order that has one, then a copy from a server
// outside the order, then the fallback. With the order A, B and copies on B and C, the one on B is
// chosen.
DetachedConversationRef
DetachedConversations::preferredDetachedRef(const QList<DetachedConversationRef>& candidates,
                                            const QList<QUuid>& serverOrder,
                                            const DetachedConversationRef& fallback) {
    QHash<QUuid, QList<DetachedConversationRef>> byServer;
    // Grouping keeps the candidates' order within each server, so the first of a group is the
    // earliest one found there.
    for (const DetachedConversationRef& candidate : candidates)
        byServer[candidate.serverId].append(candidate);
    for (const QUuid& id : serverOrder)
        if (const auto found = byServer.constFind(id); found != byServer.cend())
            return found->first();
    const QSet<QUuid> ordered(serverOrder.cbegin(), serverOrder.cend());
    for (const DetachedConversationRef& candidate : candidates)
        if (!ordered.contains(candidate.serverId))
            return candidate;
    return fallback;
}

// Only saved servers are ranked here, so an unavailable saved server's copy still goes before one
// on an unsaved server. If no copy is listed any more, the given ref comes back unchanged.
DetachedConversationRef
DetachedConversations::bestAvailableDetachedRef(const DetachedConversationRef& ref) const {
    QList<QUuid> saved;
    for (const Server& server : m_sources.savedServers.servers().get())
        saved.append(server.id);
    return preferredDetachedRef(
        matchingDetachedRefs(ref),
        serverOrderPreferringAvailable(saved, unavailableServerIdsForDetachedDedupe()), ref);
}

std::optional<SessionNavigationTarget>
DetachedConversations::liveAttachTarget(const DetachedConversationRef& ref) const {
    // Only the sessions of the ref's own server are searched, so a conversation running live
    // elsewhere gives no target here.
    const std::optional<DetachedLiveCorrelator::LiveMatch> match =
        DetachedLiveCorrelator::liveMatch(
            ref.entry.sessionId,
            m_sources.directory.sessionsByServerId().get().value(ref.serverId));
    if (!match)
        return std::nullopt;
    return SessionNavigationTarget{ref.serverId, match->sessionName, match->socketName,
                                   ref.entry.title};
}

// ---- Recovery ----

void DetachedConversations::noteBulkRecoveryStarted(qint64 total) {
    m_bulkRecoverInFlight.set(true);
    m_bulkRecoverTotal.set(total);
    m_bulkRecoverCompleted.set(0);
    m_bulkRecoverSucceeded.set(0);
}

// Completed counts successes and failures alike: after five conversations with one failure it
// stands at 5 and succeeded at 4.
void DetachedConversations::noteBulkRecoveryHandled(bool succeeded) {
    if (succeeded)
        m_bulkRecoverSucceeded.set(m_bulkRecoverSucceeded.get() + 1);
    m_bulkRecoverCompleted.set(m_bulkRecoverCompleted.get() + 1);
}

void DetachedConversations::noteBulkRecoveryEnded() {
    m_bulkRecoverInFlight.set(false);
    m_bulkRecoverTotal.set(0);
    m_bulkRecoverCompleted.set(0);
    m_bulkRecoverSucceeded.set(0);
}

// Handles the conversations strictly one after another. A call made while another run is in
// progress returns an empty result at once and leaves that run's progress alone.
QCoro::Task<BulkRecoverResult> DetachedConversations::bulkRecoverDetachedConversations(
    QList<DetachedConversationRef> refs, DetachedRecovering& recovery,
    std::chrono::nanoseconds pacing, AppModelTaskScope scope) {
    if (m_bulkRecoverInFlight.get())
        co_return BulkRecoverResult{};
    // Set before the first suspension, so an overlapping call already sees the run in progress.
    noteBulkRecoveryStarted(refs.size());
    // Created only after the progress has started, so the early return above cannot reset another
    // run. It also covers exceptions that leave the function.
    const detached_conversations::BulkProgressReset reset{this,
                                                          [this] { noteBulkRecoveryEnded(); }};

    BulkRecoverResult result;
    QList<QUuid> touched;
    for (qsizetype position = 0; position < refs.size(); ++position) {
        // The copy is chosen when each conversation's turn comes and not for all in advance, so a
        // server that became unavailable during earlier recoveries is taken into account.
        const DetachedConversationRef target = bestAvailableDetachedRef(refs.at(position));
        try {
            // The pause falls between conversations, not before the first: three of them with a
            // pacing of two seconds wait four seconds in total.
            if (position > 0 && pacing.count() > 0)
                co_await whileAlive(this, m_sources.loopSleep.sleep(pacing, scope.cancellation()));
        } catch (const CancellationError&) {
            // On cancellation the caller gets what was opened so far, and the conversations not
            // reached appear neither as opened nor as failed.
            co_return result;
        }
        // Each server is noted once, whatever the outcome there, so that it is refreshed a single
        // time at the end.
        if (!touched.contains(target.serverId))
            touched.append(target.serverId);
        // A conversation that is already running is attached to and not recovered, which avoids
        // starting it a second time. It counts as a success.
        if (const std::optional<SessionNavigationTarget> live = liveAttachTarget(target)) {
            result.opened.append(*live);
            noteBulkRecoveryHandled(true);
            continue;
        }
        std::optional<QString> name;
        // Only cancellation is handled here. Another exception leaves the whole run, while a
        // conversation that could not be recovered is signalled by an absent name and the loop
        // goes on.
        try {
            name = co_await whileAlive(this,
                                       recovery.recoverDetachedConversation(target, std::nullopt));
        } catch (const CancellationError&) {
            co_return result;
        }
        if (name)
            result.opened.append({target.serverId, *name, std::nullopt, target.entry.title});
        else
            result.failedTitles.append(target.entry.title);
        noteBulkRecoveryHandled(name.has_value());
    }
    // The refresh waits until all recoveries are done, so each affected server is listed once with
    // its final state. The progress stays in flight meanwhile, and a cancellation skips the
    // remaining refreshes but still returns the full result.
    try {
        for (const QUuid& serverId : touched)
            co_await whileAlive(this, refreshDetachedClaudeSessions(serverId));
    } catch (const CancellationError&) {
    }
    co_return result;
}

} // namespace pelicarte
