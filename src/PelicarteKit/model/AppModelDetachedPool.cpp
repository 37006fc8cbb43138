// One row per detached conversation across servers, and the server copy to recover it from.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/DetachedUpkeep.h"
#include "PelicarteKit/model/SessionDirectory.h"

#include "PelicarteCore/model/TextCase.h"
#include "PelicarteCore/tmux/DetachedLiveCorrelator.h"

namespace pelicarte {

namespace detached_pool {

// Ids are compared without regard to case, so ids that differ only in case, such as "AB" and "ab",
// become one element.
QSet<QString> lowerCased(const QSet<QString>& ids) {
    QSet<QString> lower;
    lower.reserve(ids.size());
    for (const QString& id : ids)
        lower.insert(TextCase::lower(id));
    return lower;
}

// The set must already be lower-cased, since only the entry's id is folded here: an open id left
// as "AB" would never match, and its conversation would be shown as detached.
bool isVisible(const KCRScriptParser::Entry& entry, const QSet<QString>& lowerOpenIds) {
    return !entry.isSDKLaunched() && !entry.isDone() &&
           !lowerOpenIds.contains(TextCase::lower(entry.sessionId));
}

} // namespace detached_pool

// Keeps the order of the entries. The open ids are folded once before the loop, which leaves one
// lookup per entry.
QList<KCRScriptParser::Entry>
AppModel::visibleDetachedEntries(const QList<KCRScriptParser::Entry>& entries,
                                 const QSet<QString>& openConversationIds) {
    const QSet<QString> open = detached_pool::lowerCased(openConversationIds);
    QList<KCRScriptParser::Entry> visible;
    for (const KCRScriptParser::Entry& entry : entries)
        if (detached_pool::isVisible(entry, open))
            visible.append(entry);
    return visible;
}

// Adds to the lists already in the map, so calls for several sources build one list per server.
// The order of those calls matters: rows added first stand earlier, and the search pool prefers
// earlier rows.
void AppModel::appendVisibleDetachedRefs(
    const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer,
    QHash<QUuid, QList<DetachedConversationRef>>& into) const {
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server) {
        // These ids come back lower-cased, as isVisible needs them.
        const QSet<QString> open = openConversationIds(server.key());
        // Creates the server's list even when all of its rows turn out hidden; the pool copes with
        // an empty list.
        QList<DetachedConversationRef>& refs = into[server.key()];
        refs.reserve(refs.size() + server->size());
        for (const KCRScriptParser::Entry& entry : *server)
            if (detached_pool::isVisible(entry, open))
                refs.append({server.key(), entry});
    }
}

// A server counts as unavailable if its last detached refresh failed, its snapshot is stale or its
// connection is shown as failed. The result only moves servers back in the order; their
// conversations can still be listed and recovered.
QSet<QUuid> AppModel::unavailableServerIdsForDetachedDedupe() const {
    QSet<QUuid> unavailable = detachedUpkeep().refreshFailedServerIds;
    // Being in the map is enough; how long the snapshot has been stale plays no part.
    const auto& stale = sessionDirectory().staleSnapshotSince.get();
    for (auto server = stale.cbegin(); server != stale.cend(); ++server)
        unavailable.insert(server.key());
    // A server no connection attempt has published for is idle, which counts as available.
    const auto& shown = connectionLoops().serverPresentation.get();
    for (const Server& server : sessionDirectory().servers.get())
        if (const auto projection = shown.constFind(server.id);
            projection != shown.cend() &&
            projection->phase.kind() == ServerPresentationProjection::Phase::Kind::failed)
            unavailable.insert(server.id);
    return unavailable;
}

// A stable split that drops nothing: A, B, C with B unavailable becomes A, C, B.
QList<QUuid> AppModel::serverOrderPreferringAvailable(const QList<QUuid>& serverIds,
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

// Saved servers come in their own order, then servers that have rows but are no longer saved, in
// no fixed order. Availability is applied last and outweighs being saved: with A and B saved, B
// failed and X unsaved, the order is A, X, B.
QList<QUuid>
AppModel::detachedServerOrder(const QHash<QUuid, QList<DetachedConversationRef>>& byServer) const {
    QList<QUuid> ids;
    QSet<QUuid> saved;
    for (const Server& server : sessionDirectory().servers.get()) {
        ids.append(server.id);
        saved.insert(server.id);
    }
    for (auto server = byServer.cbegin(); server != byServer.cend(); ++server)
        if (!saved.contains(server.key()))
            ids.append(server.key());
    return serverOrderPreferringAvailable(ids, unavailableServerIdsForDetachedDedupe());
}

QList<DetachedConversationRef> AppModel::detachedConversationSearchPool() const {
    QHash<QUuid, QList<DetachedConversationRef>> byServer;
    // Claude rows go in first, so within each server they stand before the rows of other agents.
    appendVisibleDetachedRefs(detachedSessions().detachedClaudeSessionsByServerId.get(), byServer);
    appendVisibleDetachedRefs(detachedSessions().detachedAgentSessionsByServerId.get(), byServer);

    // Pass by pass, the next row of every server in order: a conversation comes from the copy
    // that stands earliest in its server's list, ties going to the server first in the order.
    // A conversation already running live takes its place in the order but is not listed.
    struct ServerRows {
        // The rows are read once each: the pool takes them over instead of copying them.
        QList<DetachedConversationRef>* rows;
        DetachedLiveCorrelator::LiveIndex live;
    };
    QList<ServerRows> servers;
    qsizetype rowCount = 0;
    for (const QUuid& id : detachedServerOrder(byServer))
        if (const auto found = byServer.find(id); found != byServer.end()) {
            // Points into byServer, so nothing may be inserted into that map from here on. The
            // live index is built once per server and then serves each of its rows.
            servers.append({&*found, DetachedLiveCorrelator::LiveIndex(
                                         sessionDirectory().sessionsByServerId.get().value(id))});
            rowCount += found->size();
        }
    QList<DetachedConversationRef> pool;
    pool.reserve(rowCount);
    QSet<QString> taken;
    taken.reserve(rowCount);
    // With A holding x, y and B holding y, z, the first pass takes x from A and y from B; the
    // second skips A's y as taken and adds z from B. The loop ends at the first position that lies
    // past the end of every list.
    for (qsizetype position = 0;; ++position) {
        bool tookAny = false;
        for (const ServerRows& server : servers) {
            if (position >= server.rows->size())
                continue;
            tookAny = true;
            DetachedConversationRef& ref = (*server.rows)[position];
            // One lookup: the set grows only for a conversation not taken yet.
            const qsizetype takenBefore = taken.size();
            // The id is claimed before the live check, and that order matters: if the first copy
            // met is running live on its server, a later copy on another server is skipped too, so
            // the conversation does not show up as detached.
            taken.insert(TextCase::lower(ref.entry.sessionId));
            if (taken.size() == takenBefore)
                continue;
            if (!server.live.liveMatch(ref.entry.sessionId))
                pool.append(std::move(ref));
        }
        if (!tookAny)
            break;
    }
    return pool;
}

// Searches the lists as published, without the visibility filter, so done or open conversations
// match too. Kind and id must both agree, the id in any case. Copies from different servers come
// in no fixed order; ranking them is left to preferredDetachedRef.
QList<DetachedConversationRef>
AppModel::matchingDetachedRefs(const DetachedConversationRef& ref) const {
    const QString wanted = ref.entry.sessionId.toLower();
    QList<DetachedConversationRef> copies;
    for (const auto* byServer : {&detachedSessions().detachedClaudeSessionsByServerId.get(),
                                 &detachedSessions().detachedAgentSessionsByServerId.get()})
        for (auto server = byServer->cbegin(); server != byServer->cend(); ++server)
            for (const KCRScriptParser::Entry& entry : *server)
                if (entry.agentKind == ref.entry.agentKind && entry.sessionId.toLower() == wanted)
                    copies.append({server.key(), entry});
    return copies;
}

DetachedConversationRef
AppModel::preferredDetachedRef(const QList<DetachedConversationRef>& candidates,
                               const QList<QUuid>& serverOrder,
                               const DetachedConversationRef& fallback) {
    // Grouping keeps the candidates' order within a server. A key is made only together with its
    // first row, so first() below never meets an empty list.
    QHash<QUuid, QList<DetachedConversationRef>> byServer;
    for (const DetachedConversationRef& candidate : candidates)
        byServer[candidate.serverId].append(candidate);
    // The first server in the order that has a copy wins. With the order A, B and copies on B and
    // X, the choice is B; with a copy on X alone it is X, through the loop below; with no copies
    // it is the fallback.
    for (const QUuid& id : serverOrder)
        if (const auto found = byServer.constFind(id); found != byServer.cend())
            return found->first();
    const QSet<QUuid> ordered(serverOrder.cbegin(), serverOrder.cend());
    for (const DetachedConversationRef& candidate : candidates)
        if (!ordered.contains(candidate.serverId))
            return candidate;
    return fallback;
}

// Unlike the pool's order, this one names saved servers only. A copy on an unsaved server is
// therefore chosen only if no saved server has one, even an unavailable one. If no list holds the
// conversation any more, the given ref comes back unchanged.
DetachedConversationRef
AppModel::bestAvailableDetachedRef(const DetachedConversationRef& ref) const {
    QList<QUuid> saved;
    for (const Server& server : sessionDirectory().servers.get())
        saved.append(server.id);
    return preferredDetachedRef(
        matchingDetachedRefs(ref),
        serverOrderPreferringAvailable(saved, unavailableServerIdsForDetachedDedupe()), ref);
}

// Looks only among the sessions of the ref's own server; the same conversation running on another
// server gives no target.
std::optional<SessionNavigationTarget>
AppModel::liveAttachTarget(const DetachedConversationRef& ref) const {
    const std::optional<DetachedLiveCorrelator::LiveMatch> match =
        DetachedLiveCorrelator::liveMatch(
            ref.entry.sessionId, sessionDirectory().sessionsByServerId.get().value(ref.serverId));
    if (!match)
        return std::nullopt;
    return SessionNavigationTarget{ref.serverId, match->sessionName, match->socketName,
                                   ref.entry.title};
}

QCoro::Task<std::optional<QString>>
AppModel::recoverDetachedConversation(DetachedConversationRef ref, std::optional<QUuid> fileInto) {
    // The recovery may run on another server than the one in ref, if a better placed copy exists
    // there.
    const DetachedConversationRef chosen = bestAvailableDetachedRef(ref);
    // Claude conversations are recovered by id and owner, those of other agents from their whole
    // entry.
    if (chosen.entry.agentKind == AgentKind::claude)
        co_return co_await recoverClaudeSession(chosen.serverId, chosen.entry.sessionId,
                                                chosen.entry.ownerUser, fileInto);
    co_return co_await recoverAgentSession(chosen.serverId, chosen.entry, fileInto);
}

} // namespace pelicarte
