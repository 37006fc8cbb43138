// Refreshing each server's detached conversations and deputy directory, and nesting the list.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/DetachedUpkeep.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/tmux/DeputySessionFilter.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace detached_refresh {

// Every server's pass starts at once (a task runs to its first suspension when made), so one slow
// server holds up no other; then all are awaited.
QCoro::Task<void> eachServerAtOnce(QPointer<AppModel> model, const QList<QUuid>& serverIds,
                                   QCoro::Task<void> (AppModel::*pass)(QUuid)) {
    // This coroutine lambda captures nothing and takes all it needs as parameters, which are
    // copied into its frame. Captures would dangle once the lambda object is gone while its tasks
    // are still suspended.
    const auto one = [](QPointer<AppModel> owner, QUuid serverId,
                        QCoro::Task<void> (AppModel::*work)(QUuid)) -> QCoro::Task<void> {
        if (owner)
            co_await (owner.data()->*work)(serverId);
    };
    std::vector<QCoro::Task<void>> running;
    running.reserve(std::size_t(serverIds.size()));
    for (const QUuid& serverId : serverIds)
        running.push_back(one(model, serverId, pass));
    // The tasks are already under way, so waiting for them in list order costs about as long as
    // the slowest one, not the sum.
    for (QCoro::Task<void>& task : running)
        co_await std::move(task);
}

} // namespace detached_refresh

QCoro::Task<void> AppModel::refreshDetachedClaudeSessions(QUuid serverId) {
    const Server* found = savedServer(serverId);
    // A server whose sign-in retries are paused is not contacted; its rows and its failure mark
    // stay as they were.
    if (!found || connectionLoops().authRetryPausedServerIds.get().contains(serverId))
        co_return;
    // Copied because the saved servers can change while this coroutine is suspended, which could
    // leave the pointer dangling.
    const Server server = *found;
    std::shared_ptr<SSHConnection> opened;
    try {
        opened = co_await whileAlive(this, connectTo(server));
    } catch (const CancellationError&) {
        // Cancellation says nothing about the server, so no outcome is noted and no failure is
        // marked.
        co_return;
    } catch (...) {
        noteConnectOutcome(serverId, diagnosticOf(std::current_exception()).category);
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    noteConnectOutcome(serverId, std::nullopt);
    // Declared before the service, hence destroyed after it, on every way out of the coroutine.
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    try {
        co_await whileAlive(this, listDetachedConversationsOn(serverId, service));
    } catch (const CancellationError&) {
    }
}

// Publishes in three steps: Claude rows, parent links, rows of other agents. The visible roster is
// rebuilt once, at the end or on failure. If the links cannot be read, the new Claude rows stay
// beside the previous links and agent rows. The service is borrowed, so the caller must keep it
// alive until this task ends.
QCoro::Task<void> AppModel::listDetachedConversationsOn(QUuid serverId,
                                                        const TmuxService& service) {
    QList<KCRScriptParser::Entry> claude;
    try {
        claude = co_await whileAlive(this, service.listDetachedClaudeSessions());
    } catch (const TmuxService::RecoverError& error) {
        // A missing kcr is no failure: the Claude list stays empty, replaces the previous rows,
        // and the other agents are still asked.
        if (error.kind() != TmuxService::RecoverError::Kind::kcrNotInstalled) {
            markDetachedRefreshFailed(serverId);
            co_return;
        }
    } catch (const CancellationError&) {
        // Has to stand before the catch-all, which would otherwise mark the server as failed
        // because of a mere cancellation.
        throw;
    } catch (...) {
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    DetachedSessions& detached = detachedSessions();
    detached.detachedClaudeSessionsByServerId.modify(
        [&](auto& map) { map.insert(serverId, claude); });

    QString links;
    try {
        links = co_await whileAlive(this, readDetachedParentLinks(service));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        markDetachedRefreshFailed(serverId);
        co_return;
    }
    detached.detachedParentLinksByServerId.modify(
        [&](auto& map) { map.insert(serverId, DetachedSessionParentMap::parse(links)); });

    QList<KCRScriptParser::Entry> others;
    // Kinds are asked one after another and gathered in one list, which then replaces the server's
    // previous agent rows as a whole.
    for (const AgentKind kind : AgentProfile::resumableNonClaudeKinds()) {
        try {
            others.append(co_await whileAlive(this, service.listResumableAgentSessions(kind)));
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A kind whose launcher fails adds no rows; the refresh still counts as a success.
        }
    }
    detached.detachedAgentSessionsByServerId.modify(
        [&](auto& map) { map.insert(serverId, others); });
    // Cleared before the rebuild, because the rebuild reads this set when it ranks servers; the
    // other way round, this server would still rank as unavailable.
    detachedUpkeep().refreshFailedServerIds.remove(serverId);
    rebuildDetachedClaudeSessions();
}

QCoro::Task<QString> AppModel::readDetachedParentLinks(const TmuxService& service) {
    co_return co_await service.fetchAgentParentLinks();
}

// The server's rows are kept. After the mark, the rebuild ranks the server behind the available
// ones, so a conversation it shares with another server may now be listed from there.
void AppModel::markDetachedRefreshFailed(const QUuid& serverId) {
    detachedUpkeep().refreshFailedServerIds.insert(serverId);
    rebuildDetachedClaudeSessions();
}

QCoro::Task<void> AppModel::refreshAllDetachedClaudeSessions() {
    detachedSessions().detachedRefreshInFlight.set(true);
    // The ids are gathered before anything is awaited, so a change to the saved servers during the
    // refresh does not disturb the loop.
    QList<QUuid> ids;
    for (const Server& server : sessionDirectory().servers.get())
        ids.append(server.id);
    // Taken before the await, since the model may be gone when it returns; only a living model has
    // its flag cleared.
    const QPointer<AppModel> alive(this);
    co_await detached_refresh::eachServerAtOnce(alive, ids,
                                                &AppModel::refreshDetachedClaudeSessions);
    if (alive)
        detachedSessions().detachedRefreshInFlight.set(false);
}

QCoro::Task<void> AppModel::refreshDeputyDirectory(QUuid serverId) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    // Tests for the key first, so a server without cards causes no write to the shared map.
    const auto dropCards = [this, serverId] {
        if (sessionDirectory().deputyDirectoryCardsByServerId.get().contains(serverId))
            sessionDirectory().deputyDirectoryCardsByServerId.modify(
                [&](auto& map) { map.remove(serverId); });
    };
    // Unlike detached rows, which survive a pause or a failed connection, deputy cards are removed
    // in both cases. A cancellation leaves them in place.
    if (connectionLoops().authRetryPausedServerIds.get().contains(serverId)) {
        dropCards();
        co_return;
    }
    const Server server = *found;
    std::shared_ptr<SSHConnection> opened;
    try {
        opened = co_await whileAlive(this, connectTo(server));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        noteConnectOutcome(serverId, diagnosticOf(std::current_exception()).category);
        dropCards();
        co_return;
    }
    noteConnectOutcome(serverId, std::nullopt);
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    try {
        co_await whileAlive(this, refreshDeputyDirectory(serverId, service));
    } catch (const CancellationError&) {
    }
}

// Visits only servers whose last known sessions include at least one deputy session; the others
// are not contacted. The roster reference is used only before the first await, so it need not stay
// valid across it.
QCoro::Task<void> AppModel::refreshAllDeputyDirectories() {
    QList<QUuid> ids;
    const auto& rosters = sessionDirectory().sessionsByServerId.get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster)
        if (std::any_of(roster->cbegin(), roster->cend(), [](const TmuxSession& session) {
                return DeputySessionFilter::isDeputySession(session.socketName, session.name);
            }))
            ids.append(roster.key());
    co_await detached_refresh::eachServerAtOnce(QPointer<AppModel>(this), ids,
                                                &AppModel::refreshDeputyDirectory);
}

// Nests the published, capped roster rather than the full pool. A parent is looked up among the
// links of the row's own server; without links for that server, or without an entry for the
// conversation, the row has no known parent.
QList<DetachedSessionParentMap::DetachedNode<DetachedConversationRef>>
AppModel::detachedNodes() const {
    const auto& links = detachedSessions().detachedParentLinksByServerId.get();
    return DetachedSessionParentMap::nest(
        detachedSessions().detachedClaudeSessions.get(),
        [](const DetachedConversationRef& ref) { return ref.entry.sessionId; },
        [&links](const DetachedConversationRef& ref) -> std::optional<QString> {
            const auto server = links.constFind(ref.serverId);
            if (server == links.cend())
                return std::nullopt;
            const auto parent = server->constFind(ref.entry.sessionId);
            if (parent == server->cend())
                return std::nullopt;
            return *parent;
        });
}

// Sessions with no resolved id, or an empty one, are left out, and an unknown server gives an
// empty set. The ids are lower-cased because isVisible compares them in that form.
QSet<QString> AppModel::openConversationIds(const QUuid& serverId) const {
    QSet<QString> ids;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        if (const std::optional<QString> id =
                resolvedClaudeSessionId(serverId, session.name, session.socketName,
                                        LiveTitleKey{serverId, session.name, session.socketName});
            id && !id->isEmpty())
            ids.insert(id->toLower());
    return ids;
}

} // namespace pelicarte
