/*
 * Keeps the data that accompanies the session sweep current: catch-all workspace items, the set of
 * other-terminal sessions, deputy cards, last human turns, child counts and working directories.
 * Two methods work on local state alone, while three coroutines query one server through a
 * TmuxService lent by the caller, which must outlive the returned task. Remote calls go through
 * whileAlive, and their parsed results land in stores shared with the rest of the model. Those
 * stores are compared with the new value first and written only on a difference. A failed query
 * ends quietly here instead of reaching the caller, though what happens to the older data differs
 * by method.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SamplingExtras.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/policy/PaneWorkingDirs.h"
#include "PelicarteCore/tmux/AgentChildCounts.h"
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace reading_sweep_extras {

// Sessions idle longer than this are left out of the last-turn pass.
constexpr qint64 lastTurnWindowSeconds = 259200;

// A title or a conversation id keeps an item whatever the flag says. An item with the title "  ",
// no id and the flag set is dropped; with the flag clear it stays.
bool keepsCatchAllItem(const WorkspaceItem& item, bool onlyOtherTerminal) {
    if (item.cachedTitle && !item.cachedTitle->trimmed().isEmpty())
        return true;
    if (item.claudeConversationId && !item.claudeConversationId->isEmpty())
        return true;
    return !onlyOtherTerminal;
}

// The map with this server's keys replaced by the given values, later ones winning.
template <typename Value>
QHash<SessionStateKey, Value>
withServerSlice(QHash<SessionStateKey, Value> map, const QUuid& serverId,
                const QList<std::pair<SessionStateKey, Value>>& slice) {
    // Old keys go first so that sessions missing from the new list do not linger. For server A,
    // {A/x: 2, A/y: 1, B/z: 4} with the list {A/x: 3} becomes {A/x: 3, B/z: 4}.
    map.removeIf([&](const auto& entry) { return entry.key().serverId == serverId; });
    for (const auto& [key, value] : slice)
        map.insert(key, value);
    return map;
}

} // namespace reading_sweep_extras

void AppModel::evictOtherTerminalsFromCatchAll() {
    const std::optional<QUuid> catchAllId = workspaceList().defaultWorkspaceId();
    if (!catchAllId)
        return;
    // This is a copy, and the iterator found below points into it. The edits therefore stay
    // private until the whole list is set, and the iterator must not be used once the list has
    // been moved.
    QList<Workspace> workspaces = workspaceList().workspaces.get();
    const auto catchAll = std::find_if(workspaces.begin(), workspaces.end(),
                                       [&](const Workspace& w) { return w.id == *catchAllId; });
    if (catchAll == workspaces.end())
        return;
    QList<WorkspaceItem> kept;
    for (const WorkspaceItem& item : catchAll->items)
        if (reading_sweep_extras::keepsCatchAllItem(
                item, sessionBelongsOnlyInOtherTerminals(item.serverId, item.tmuxSessionName,
                                                         item.socketName)))
            kept.append(item);
    // The kept list is a filtered copy, so an equal size means nothing was dropped. Returning here
    // avoids a new timestamp and a needless save.
    if (kept.size() == catchAll->items.size())
        return;
    catchAll->items = kept;
    catchAll->updatedAt = m_dependencies.clock();
    workspaceList().workspaces.set(std::move(workspaces));
    workspaceList().saveWorkspaces();
}

// Compares only which sessions belong to the set, not their text, so a tail that merely changes
// its contents causes no signal.
void AppModel::refreshOtherTerminalDisplayIfChanged() {
    QSet<SessionStateKey> keys;
    const QHash<SessionStateKey, QString>& tails = statusSampling().recentScrollbackTails();
    for (auto tail = tails.cbegin(); tail != tails.cend(); ++tail)
        if (sessionBelongsOnlyInOtherTerminals(tail.key().serverId, tail.key().sessionName,
                                               tail.key().socketName))
            keys.insert(tail.key());
    QSet<SessionStateKey>& confirmed = samplingExtras().lastConfirmedOtherTerminalKeys;
    if (keys == confirmed)
        return;
    // The new set is stored before the signal goes out, so a directly connected slot that calls
    // back in finds the sets equal and does not signal again.
    confirmed = std::move(keys);
    Q_EMIT aboutToChange();
}

QCoro::Task<void> AppModel::refreshDeputyDirectory(QUuid serverId, const TmuxService& service) {
    // Noted before the first await, so a refresh that later fails or is cancelled still counts as
    // attempted.
    m_deputyDirectoryRefreshAttemptedServerIds.insert(serverId);
    // There are three endings. Valid text replaces the cards if they differ, invalid text leaves
    // the stored ones alone, and a failed fetch removes them. Cancellation is caught ahead of the
    // general handler so that it does not remove anything.
    try {
        const QString text = co_await whileAlive(this, service.fetchDeputyDirectoryJSON());
        const auto& stored = sessionDirectory().deputyDirectoryCardsByServerId.get();
        if (const auto cards = DeputyDirectoryParser::parseIfValid(text);
            cards && !(stored.contains(serverId) && stored.value(serverId) == *cards))
            sessionDirectory().deputyDirectoryCardsByServerId.modify(
                [&](auto& map) { map.insert(serverId, *cards); });
    } catch (const CancellationError&) {
    } catch (...) {
        if (sessionDirectory().deputyDirectoryCardsByServerId.get().contains(serverId))
            sessionDirectory().deputyDirectoryCardsByServerId.modify(
                [&](auto& map) { map.remove(serverId); });
    }
}

// Collects one id and owner pair per conversation, asks the server about them in a single call,
// then stores the turns that changed.
QCoro::Task<void> AppModel::refreshLastHumanTurns(QUuid serverId, const TmuxService& service) {
    const QList<TmuxSession> sessions = sessionDirectory().sessionsByServerId.get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    const QDateTime now = m_dependencies.clock();
    QSet<QString> seen;
    QList<TmuxCommands::TranscriptOwnerPair> pairs;
    for (const TmuxSession& session : sessions) {
        // A session without a recorded activity time is kept. The comparison is strict, so one
        // idle for exactly 259200 seconds, or three days, still takes part.
        if (session.lastActivityAt &&
            session.lastActivityAt->secsTo(now) > reading_sweep_extras::lastTurnWindowSeconds)
            continue;
        const LiveTitleKey key{serverId, session.name, session.socketName};
        const std::optional<QString> id = sessionLabels().resolvedClaudeSessionId(
            serverId, session.name, session.socketName, key);
        // Sessions that share a conversation id yield one pair, and the first session in the list
        // decides which owner goes with it.
        if (!id || id->isEmpty() || seen.contains(*id))
            continue;
        seen.insert(*id);
        pairs.append(
            {*id, resolvedClaudeOwnerUser(serverId, session.name, session.socketName, key)});
    }
    if (pairs.isEmpty())
        co_return;
    QList<TmuxListParser::LastHumanTurn> turns;
    try {
        turns = co_await whileAlive(this, service.lastHumanTurns(pairs));
    } catch (...) {
        // Earlier turns stay as they were when the call fails, cancellation included.
        co_return;
    }
    for (const TmuxListParser::LastHumanTurn& turn : turns) {
        const auto& stored = sessionTitles().lastHumanTurnBySessionId.get();
        if (const auto at = stored.constFind(turn.sessionId); at != stored.cend() && *at == turn.at)
            continue;
        sessionTitles().lastHumanTurnBySessionId.modify(
            [&](auto& map) { map.insert(turn.sessionId, turn.at); });
    }
}

// Runs two independent passes, child counts and then working directories. An ordinary failure in
// the first does not stop the second, but a cancellation ends both.
QCoro::Task<void> AppModel::refreshAgentChildCounts(QUuid serverId, const TmuxService& service) {
    using reading_sweep_extras::withServerSlice;
    try {
        const QString agentList = co_await whileAlive(this, service.fetchAgentListJSON());
        const QString bindings = co_await whileAlive(this, service.samplePaneAgentBindings());
        QList<std::pair<SessionStateKey, qint64>> counts;
        for (const SessionChildCount& count :
             AgentChildCounts::join(AgentChildCounts::parsePaneBindings(bindings),
                                    AgentChildCounts::runningChildCountsByParent(agentList)))
            counts.append({{serverId, count.sessionName, count.socketName}, count.count});
        const auto& current = statusSampling().sessionAgentChildCounts.get();
        // The server's whole slice is replaced, so a successful fetch that joins to nothing clears
        // its counts, while a failed one never gets here and keeps them.
        if (auto next = withServerSlice(current, serverId, counts); next != current)
            statusSampling().sessionAgentChildCounts.set(std::move(next));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
    }
    QString workingDirs;
    try {
        workingDirs = co_await whileAlive(this, service.samplePaneWorkingDirs());
    } catch (...) {
        // Returning before the slice is built keeps the known directories; going on with empty
        // text would replace them with whatever an empty listing parses to.
        co_return;
    }
    QList<std::pair<SessionStateKey, QString>> dirs;
    for (const PaneWorkingDirs::Entry& entry : PaneWorkingDirs::parse(workingDirs))
        dirs.append({{serverId, entry.sessionName, entry.socketName}, entry.workingDirectory});
    const auto& current = statusSampling().sessionWorkingDirs.get();
    if (auto next = withServerSlice(current, serverId, dirs); next != current)
        statusSampling().sessionWorkingDirs.set(std::move(next));
}

} // namespace pelicarte
