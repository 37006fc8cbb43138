/*
 * Reads a server's tmux sessions, panes and related data over SSH and hands the results to the
 * directory, the status sampling, the titles and the workspace list. refreshSessions makes one
 * full pass and reports it as a connection state; sampleSessionStatuses runs the sweep, which
 * samples the panes and adds a slower half when its interval has passed. Both take the server's
 * capture turn before they read panes. Failure counts, start times and refresh times are kept per
 * server and steer the next sweep. This object may go during a wait, so members are used after
 * whileAlive or a QPointer check.
 */
#include "PelicarteKit/discovery/service/SessionDiscovery.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/sampling/SamplingExtrasAsking.h"
#include "PelicarteKit/sampling/SamplingExtrasReading.h"
#include "PelicarteKit/sampling/SlowerHalfReads.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/EachServerAtOnce.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/policy/PaneWorkingDirs.h"
#include "PelicarteCore/presentation/SessionOwnership.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/tmux/AgentChildCounts.h"
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"
#include "PelicarteCore/tmux/DeputySessionFilter.h"
#include "PelicarteCore/tmux/PaneTail.h"
#include "PelicarteCore/tmux/TmuxRosterMerge.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace pelicarte {

namespace session_discovery {

// The trailing "|| true" turns a missing registry into empty text instead of a failed command, and
// the redirect drops what cat says about it.
const QString ownershipRegistryCommand =
    QStringLiteral("cat /srv/agents/pelicarte/ownership.jsonl 2>/dev/null || true");
const QString statusPollCategory = QStringLiteral("status-poll");
// Two minutes. A sweep that has run this long no longer holds off a new one, so a hanging sweep
// cannot stop a server's polling for good.
constexpr qint64 sweepInFlightLimitMs = 120'000;
// Measured from the moment a sweep turns to its slower half. If that was at 0 s, a sweep that
// checks at 10 s leaves the slower half out and one that checks at 16 s runs it.
constexpr qint64 slowerHalfIntervalMs = 16'000;
// Failed sweeps in a row after which a server's states are a stale snapshot.
constexpr qint64 staleAfterMisses = 3;
// Sessions idle longer than this are left out of the last-turn pass.
constexpr qint64 lastTurnWindowSeconds = 259200;

// Cancels its token when it goes.
struct CancellingOnExit {
    CancellationToken token;
    ~CancellingOnExit() { token.cancel(); }
};

// One deputy session is enough; an empty roster gives false.
bool isDeputyRoster(const QList<TmuxSession>& roster) {
    return std::any_of(roster.cbegin(), roster.cend(), [](const TmuxSession& session) {
        return DeputySessionFilter::isDeputySession(session.socketName, session.name);
    });
}

// A title that is not blank or a conversation id keeps the item whatever its group is. The flag
// decides just for items with neither, and a title of spaces counts as none.
bool keepsCatchAllItem(const WorkspaceItem& item, bool onlyOtherTerminal) {
    if (item.cachedTitle && !item.cachedTitle->trimmed().isEmpty())
        return true;
    if (item.claudeConversationId && !item.claudeConversationId->isEmpty())
        return true;
    return !onlyOtherTerminal;
}

// What a listing says of one server: its sessions by name and canonical socket, and the sockets
// that failed to answer, whose sessions may well still run.
class ListedSessions {
public:
    // Sessions and failed sockets are stored in canonical form, the same form keeps looks up.
    // Leaving it out on one side would make running sessions look gone.
    ListedSessions(const QUuid& serverId, const QList<TmuxSession>& sessions,
                   const QList<std::optional<QString>>& unansweredSockets)
        : m_serverId(serverId) {
        for (const TmuxSession& session : sessions)
            m_live.insert(key(session.name, session.socketName));
        for (const std::optional<QString>& socket : unansweredSockets)
            m_unanswered.append(Workspace::canonicalSocket(socket));
    }

    // Whether an entry of the server may stay.
    bool keeps(const QString& sessionName, const std::optional<QString>& socketName) const {
        // A silent socket proves nothing about its sessions, so their entries stay. With session a
        // listed on socket x and socket y unanswered, a on x and b on y are kept, while b on x is
        // not.
        return m_live.contains(key(sessionName, socketName)) ||
               m_unanswered.contains(Workspace::canonicalSocket(socketName));
    }

private:
    SessionStateKey key(const QString& sessionName, const std::optional<QString>& socket) const {
        return {m_serverId, sessionName, Workspace::canonicalSocket(socket)};
    }

    QUuid m_serverId;
    QSet<SessionStateKey> m_live;
    QList<std::optional<QString>> m_unanswered;
};

} // namespace session_discovery

using namespace session_discovery;

// Three signals feed this object: a deleted server loses its listing, a finished sidecar read
// marks its server as swept, and a coming change of the saved servers asks for a recount of the
// other-terminal keys.
SessionDiscovery::SessionDiscovery(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.savedServers, &SavedServersReading::serverDeleted, this,
            &SessionDiscovery::forgetServer);
    connect(&m_sources.sessionTitles, &SessionTitlesReading::sidecarsRead, this,
            &SessionDiscovery::noteSwept);
    // The flag is used up by the next successful sweep, whichever server it belongs to: that sweep
    // then recounts the keys of all servers instead of just its own.
    connect(&m_sources.savedServers.servers(), &PublishedNotifier::aboutToChange, this,
            [this] { m_otherTerminalsWholeRefreshDue = true; });
}

// ---- Refreshing one server ----

QCoro::Task<void> SessionDiscovery::refreshSessions(QUuid serverId, AppModelTaskScope scope) {
    // An id that is not saved ends the call before an attempt is begun, so no connection state
    // changes for it.
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return;
    // A copy, because the pointer belongs to the saved servers and the entry behind it may change
    // or go during the waits below.
    const Server server = *found;
    const ConnectionStateAttempt attempt =
        m_sources.connections.beginConnectionStateAttempt(serverId, SessionWriteSource::refresh);
    const QPointer<SessionDiscovery> alive(this);
    std::exception_ptr failure;
    try {
        co_await refreshSessionsOn(server, attempt, std::move(scope));
    } catch (...) {
        failure = std::current_exception();
    }
    // If this object went during the refresh, m_sources must not be touched any more, so the
    // failure is dropped. Otherwise it ends the attempt begun above, which would stay open without
    // this.
    if (failure && alive)
        failRefresh(server, attempt, failure);
}

QCoro::Task<void> SessionDiscovery::refreshSessionsOn(const Server& server,
                                                      const ConnectionStateAttempt& attempt,
                                                      AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    SessionDirectory& directory = m_sources.directory;
    const std::shared_ptr<SSHConnection> connection =
        co_await whileAlive(this, m_sources.connections.connectTo(server));
    const BackgroundClose closing{connection};
    const TmuxService service(connection);
    // The host name is a side matter: refreshRemoteHostname turns a failed probe into no answer,
    // so the refresh goes on to the listing with the name known so far.
    co_await whileAlive(
        this, refreshRemoteHostname(serverId, service, cancellation));
    // A failed probe does not stop the refresh, so a cancellation is checked for by hand before
    // the server is asked for its sessions.
    cancellation.throwIfCancelled();
    const TmuxService::SessionListing listing =
        co_await whileAlive(this, service.listSessionsWithFailures(cancellation));
    const QList<TmuxSession> merged = mergeSessionList(serverId, listing.sessions);
    // When the attempt's lease is no longer current the roster is left as it is. The merged list
    // is still used further down, for the pruning.
    if (m_sources.connections.isCurrent(attempt.dataLease))
        directory.noteListing(serverId, merged);
    // The server shows as connected as soon as its sessions are in, ahead of the registry, the
    // titles and the panes, which can take much longer.
    m_sources.connections.finishConnectionStateAttempt(attempt,
                                                        ConnectionState::connected(serverId));
    m_sources.connections.noteConnectOutcome(serverId, std::nullopt);

    // No answer leaves the owners and labels as they were. An empty registry is an answer: it is
    // parsed and published, and so replaces them.
    if (const std::optional<QString> registry = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("refreshSessions#01"),
                                                 ownershipRegistryCommand, scope))) {
        SessionOwnership::OwnerMap owners = SessionOwnership::parse(*registry);
        // Without the pairings the owners come from the registry alone.
        const auto pairings = co_await whileAlive(
            this, noneOnFailure(service.listCrossAccountPairings(cancellation)));
        if (pairings && !pairings->isEmpty())
            owners = SessionOwnership::projectCrossAccountOwners(owners, *pairings);
        // A refresh cancelled by now publishes neither owners nor labels.
        cancellation.throwIfCancelled();
        directory.noteSessionOwners(serverId, owners);
        directory.noteSessionLabels(serverId, SessionOwnership::parseLabels(*registry));
    }

    // Pruning goes by the merged list, not the bare listing, so a session that the listing missed
    // but that still has a state keeps its workspace item. It runs before the backfill, which then
    // works on a list without the ended sessions.
    pruneStaleWorkspaceItems(serverId, merged, listing.failedSockets);
    m_sources.workspaceListAsking.backfillUnfiledSessions(serverId, m_sources.groups);
    m_sources.sessionTitlesAsking.backfillCachedTitles(serverId);
    // The titles' pass and the sample both capture panes: they wait for the server's sweep.
    const TakingTurns::Turn captureTurn =
        co_await whileAlive(this, m_sources.samplingExtrasAsking.captureTurns(serverId)->take());
    // The turn is a local, so it covers the titles, the last human turns and the pane sample, and
    // is given back when the coroutine ends, by an exception too.
    co_await whileAlive(
        this, m_sources.sessionTitlesAsking.applySidecarTitles(serverId, service, cancellation));
    co_await whileAlive(this, refreshLastHumanTurns(serverId, service));

    // Issued before the sample is taken, so the tails are applied with an epoch that dates from
    // the start of their reading and not from its end.
    const quint64 epoch = m_sources.statusSamplingAsking.issuePaneTailAuthorityEpoch();
    // A failed sample leaves the states as they were; the server already shows as connected.
    const auto tails =
        co_await whileAlive(this, noneOnFailure(service.sampleAllPaneTails(cancellation)));
    if (tails)
        co_await whileAlive(
            this, m_sources.statusSamplingAsking.applyPaneTailsDetached(*tails, serverId, epoch));
}

void SessionDiscovery::failRefresh(const Server& server, const ConnectionStateAttempt& attempt,
                                   const std::exception_ptr& error) {
    // A cancellation says nothing about the server: the attempt is withdrawn, and neither a
    // diagnostic nor a connect outcome is recorded.
    if (ConnectionErrors::isCancellation(error)) {
        m_sources.connections.cancelConnectionStateAttempt(attempt);
        return;
    }
    const QByteArray line = (QStringLiteral("PELICARTE_DIAG: refreshSessions failed: ") +
                             ConnectionErrors::rawMessageOf(error) + QStringLiteral(" | full=") +
                             ConnectionErrors::fullDescriptionOf(error) + QLatin1Char('\n'))
                                .toUtf8();
    std::fputs(line.constData(), stderr);
    m_sources.connections.rememberReportedHostKey(server.id, error);
    // The endpoint is added here because the error by itself need not name the host and port that
    // were tried.
    const ConnectionDiagnostic diagnostic = ConnectionErrors::diagnosticOf(error).withEndpoint(
        server.hostname, static_cast<int>(server.port));
    m_sources.connections.finishConnectionStateAttempt(
        attempt, ConnectionState::failed(server.id, diagnostic));
    // The counterpart of the std::nullopt that refreshSessionsOn passes after a successful
    // listing.
    m_sources.connections.noteConnectOutcome(server.id, diagnostic.category);
}

QList<TmuxSession> SessionDiscovery::mergeSessionList(const QUuid& serverId,
                                                      const QList<TmuxSession>& fresh) const {
    // The names of this server's sessions that have a sampled state; they decide which old roster
    // entries outlive a listing that misses them. With states for a and b, a roster of a, b and c
    // and a fresh listing of a alone, the result is a and b. The names carry no socket, so
    // sessions of one name on two sockets share an entry here.
    QSet<QString> activeNames;
    const auto& states = m_sources.statusSampling.sessionStates().get();
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (it.key().serverId == serverId)
            activeNames.insert(it.key().sessionName);
    return TmuxRosterMerge::preservingActive(
        fresh, m_sources.directory.sessionsByServerId().get().value(serverId), activeNames);
}

void SessionDiscovery::publishMergedListing(const QUuid& serverId,
                                            const QList<TmuxSession>& fresh) {
    adoptRoster(serverId, mergeSessionList(serverId, fresh));
}

void SessionDiscovery::adoptRoster(const QUuid& serverId, const QList<TmuxSession>& sessions) {
    m_sources.directory.noteListing(serverId, sessions);
}

void SessionDiscovery::noteCreatedSession(const QUuid& serverId, const TmuxSession& session) {
    m_sources.directory.noteCreatedSession(serverId, session);
}

void SessionDiscovery::withdrawCreatedSession(const QUuid& serverId, const TmuxSession& session) {
    m_sources.directory.withdrawCreatedSession(serverId, session);
}

void SessionDiscovery::rememberRemoteHostname(const QUuid& serverId, const QString& hostname) {
    const QString trimmed = hostname.trimmed();
    // A blank answer leaves both the earlier name and the cached titles untouched.
    if (trimmed.isEmpty())
        return;
    m_sources.directory.noteRemoteHostname(serverId, trimmed);
    m_sources.sessionTitlesAsking.scrubCachedTitleNoise(serverId);
}

QCoro::Task<void> SessionDiscovery::refreshRemoteHostname(QUuid serverId,
                                                          const TmuxService& service,
                                                          CancellationToken cancellation) {
    const auto hostname =
        co_await whileAlive(this, noneOnFailure(service.remoteHostname(cancellation)));
    // Two optionals are nested here: the outer one is empty when the probe failed, the inner one
    // when the server gave no name.
    if (hostname && *hostname)
        rememberRemoteHostname(serverId, **hostname);
}

// ---- The status sweep ----

QCoro::Task<void> SessionDiscovery::sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    // Nothing is counted as a failure here: a sweep that is not attempted leaves the server's
    // freshness as it was.
    if (!found || m_sources.connectionsReading.automaticRetriesPaused(serverId))
        co_return;
    const QDateTime now = m_sources.clock.now();
    // One sweep per server at a time, within a limit. A sweep begun 30 s ago turns this call away;
    // one begun 120 s ago is taken for stuck, and a new sweep starts beside it with its own start
    // time.
    if (const auto began = m_samplerTickInFlightSince.constFind(serverId);
        began != m_samplerTickInFlightSince.cend() && began->msecsTo(now) < sweepInFlightLimitMs)
        co_return;
    m_samplerTickInFlightSince.insert(serverId, now);
    const Server server = *found;
    const QPointer<SessionDiscovery> alive(this);
    try {
        co_await sweep(server, std::move(scope));
    } catch (...) {
        // Only a cancellation reaches here (of the slower half, or the model went); it ends the
        // sweep quietly.
    }
    // The entry goes after a failed or cancelled sweep too. Left behind, it would hold off the
    // server's sweeps until the limit had passed.
    if (alive)
        m_samplerTickInFlightSince.remove(serverId);
}

QCoro::Task<void> SessionDiscovery::sweep(const Server& server, AppModelTaskScope scope) {
    // Connects, takes the capture turn, starts the slower half if it is due, samples the panes
    // with chunks published on the way, applies the sample as a whole, updates the server's
    // freshness and last takes in the slower half's results. The order matters: the slower half's
    // reads may run beside the sample, but they are applied after it.
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    // The handler counts a failed connection as a missed sweep, and its true marks the error as
    // one of the connection. A cancellation gives no connection either, but does not call the
    // handler.
    const std::shared_ptr<SSHConnection> opened = co_await connectOrNone(
        server, [&](const std::exception_ptr& error) { noteSweepFailure(server, error, true); });
    if (!opened)
        co_return;
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    // When the slower half is due, its reads run on the server beside the pane sample rather
    // than after it: they take longer than the sample, and nothing in them waits for it.
    const auto filesMemory = m_sources.samplingExtrasAsking.paneFileMemory(serverId);
    const auto bindingsMemory = m_sources.samplingExtrasAsking.paneBindingMemory(serverId);
    // An unchanged pane's scrollback gives the same title however often it is read.
    const auto titlesMemory = m_sources.samplingExtrasAsking.paneTitleMemory(serverId);
    const auto agentListMemory = m_sources.samplingExtrasAsking.agentListMemory(serverId);
    const auto captureTurns = m_sources.samplingExtrasAsking.captureTurns(serverId);
    // The sample takes its turn among the server's captures first: the slower half queues
    // behind it, and a refresh of the server that captures holds it off until its own ends.
    std::optional<TakingTurns::Turn> sampleTurn(co_await whileAlive(this, captureTurns->take()));
    // However the sweep ends, reads still waiting for their turn are not sent.
    const CancellingOnExit slowerHalfCancellation{cancellation.child()};
    // A lambda, because the reads can start at two places: here, beside the sample, or after it
    // when the interval ran out meanwhile.
    const auto readSlowerHalf = [&] {
        return SlowerHalfReads::read(service, filesMemory, bindingsMemory, titlesMemory,
                                     agentListMemory, captureTurns, slowerHalfCancellation.token);
    };
    // A QCoro task starts running when it is created, so emplace already sends the reads off; the
    // await near the end just collects them. Whether the optional is set also decides about the
    // host name probe and about a late start.
    std::optional<QCoro::Task<SlowerHalfReads>> slowerHalfReads;
    if (slowerHalfDue(serverId, m_sources.clock.now()))
        slowerHalfReads.emplace(readSlowerHalf());
    // A server without a roster yet is listed beside the sample: no row shows the states the
    // sample brings until there is a roster, and at many sessions the slower half, which lists
    // the sessions too, ends well after the sample. The listing comes long before the sample's
    // last chunk, so it gives each row a first state meanwhile.
    std::optional<QCoro::Task<std::optional<QList<TmuxSession>>>> firstListing;
    if (!m_sources.directory.sessionsByServerId().get().contains(serverId))
        firstListing.emplace(noneOnFailure(service.listSessions(cancellation)));
    QList<PaneTail> tails;
    quint64 epoch = 0;
    try {
        // Taken once, before the first chunk, so the chunks and the whole sample that follows them
        // are applied under the same epoch.
        epoch = m_sources.statusSamplingAsking.issuePaneTailAuthorityEpoch();
        const auto memory = m_sources.samplingExtrasAsking.paneSweepMemory(serverId);
        // The host name comes with the sweep that the slower half runs beside, once for an
        // address and again after a failed sweep: its probe costs the server programs, and it
        // can change only with where the server is reached.
        const QString address = server.username + QLatin1Char('@') + server.hostname +
                                QLatin1Char(':') + QString::number(server.port);
        // Example: after a successful probe of "me@box:22" the next rounds leave the probe out;
        // once the port becomes 2222 the stored text differs and the name is read again.
        const bool withHostname = slowerHalfReads && m_hostnameReadAt.value(serverId) != address;
        // Each chunk of panes is published as it comes, the listing's first states before them.
        const auto chunks = std::make_shared<PaneSweepReading::Chunks>();
        // The publisher starts before the sampler that fills its queue, so the first chunk can be
        // applied as soon as it arrives.
        auto publishing = publishChunks(chunks, serverId, epoch);
        auto sampling = sampleInChunks(service, memory, withHostname, chunks, cancellation);
        // Awaited ahead of the sample although both are under way, because the listing is expected
        // first. If it failed, the sweep simply goes on without these early rows.
        if (firstListing)
            if (const auto listed = co_await whileAlive(this, std::move(*firstListing))) {
                adoptListing(serverId, *listed);
                // The states are published for the roster as adopted, read back from the
                // directory, so that they match the rows on show rather than the raw listing.
                m_sources.statusSamplingAsking.publishListedStates(
                    serverId, m_sources.directory.sessionsByServerId().get().value(serverId));
            }
        TmuxService::HostAndPaneTails sample = co_await whileAlive(this, std::move(sampling));
        // Given back once the panes are read and before the publishing is awaited, so that
        // captures queued behind the sample need not wait for the states to be applied.
        sampleTurn.reset();
        // The queue is closed by now, so this returns after the last chunk. The whole sample is
        // therefore applied after its chunks and not in between them.
        co_await whileAlive(this, std::move(publishing));
        // A failed probe leaves the name as it was, and is tried again with the next round.
        if (sample.hostname) {
            rememberRemoteHostname(serverId, *sample.hostname);
            // Stored just after a probe that brought a name. Storing it earlier would keep a
            // failed probe from being repeated.
            m_hostnameReadAt.insert(serverId, address);
        }
        tails = std::move(sample.tails);
    } catch (const CancellationError&) {
        // A cancelled sweep is no missed check, so the failure count and the freshness stay as
        // they are.
        co_return;
    } catch (...) {
        // The connection had been made, so false keeps the error out of the connection's own
        // results while it still counts as a miss.
        noteSweepFailure(server, std::current_exception(), false);
        co_return;
    }
    // Asked for just when nothing else in this sweep lists the sessions. firstListing stays set
    // after its task was moved out, so it still tells that a first listing was tried; a slower
    // half that is due brings a listing of its own.
    if (!firstListing && !slowerHalfDue(serverId, m_sources.clock.now()))
        co_await whileAlive(this,
                            listSessionsTheSampleFound(serverId, service, tails, cancellation));
    co_await whileAlive(
        this, m_sources.statusSamplingAsking.applyPaneTailsDetached(tails, serverId, epoch));

    // The time of success and the zeroed count are written before updateStaleSnapshotSignal, which
    // reads both; in the other order it would still call the server stale.
    m_sources.statusSamplingAsking.noteSweepSucceeded(serverId, m_sources.clock.now());
    m_consecutiveSweepFailures.insert(serverId, 0);
    // remove gives true just when the outage had been logged, so one or two missed sweeps bring no
    // message of a reconnect.
    if (m_loggedStaleOutage.remove(serverId))
        m_sources.log.info(statusPollCategory, QStringLiteral("Reconnected to ") +
                                                    server.displayName +
                                                    QStringLiteral(" — live status resumed."));
    updateStaleSnapshotSignal(serverId);
    // Both steps follow the applied sample because they depend on its results: the other-terminal
    // keys are gathered from the recent scrollback tails.
    evictOtherTerminalsFromCatchAll();
    refreshOtherTerminalDisplayIfChanged(serverId);

    // Read again, since the sample takes time. With the last slower half at 0 s, a sweep that
    // begins at 14 s and samples for 3 s was not due at its start but is at 17 s; the reads then
    // start below.
    const QDateTime now = m_sources.clock.now();
    if (!slowerHalfDue(serverId, now))
        co_return;
    // Stamped before the reads are awaited, so a slower half that fails or is cancelled is tried
    // again after the interval and not with the very next sweep.
    m_lastSidecarTitleRefreshAt.insert(serverId, now);
    if (!slowerHalfReads)
        slowerHalfReads.emplace(readSlowerHalf());
    SlowerHalfReads reads = co_await whileAlive(this, std::move(*slowerHalfReads));
    co_await whileAlive(this, sweepSlowerHalf(server, service, std::move(reads), std::move(scope)));
}

// The sample, its chunks handed to the queue as they come; the queue closes however it ends.
QCoro::Task<TmuxService::HostAndPaneTails> SessionDiscovery::sampleInChunks(
    TmuxService service, std::shared_ptr<PaneSweepMemory> memory, bool withHostname,
    std::shared_ptr<PaneSweepReading::Chunks> chunks, CancellationToken cancellation) {
    TmuxService::HostAndPaneTails sample;
    try {
        // Without the probe the sample's host name stays empty, which the sweep takes as nothing
        // to store.
        if (withHostname)
            sample = co_await service.sampleHostAndPaneTails(std::move(memory),
                                                             std::move(cancellation), chunks);
        else
            sample.tails = co_await service.sampleAllPaneTails(std::move(memory),
                                                               std::move(cancellation), chunks);
    } catch (...) {
        // publishChunks loops until the queue says there is no more. Left open after a failure,
        // the queue would keep that coroutine waiting for a chunk that does not come.
        chunks->close();
        throw;
    }
    chunks->close();
    co_return sample;
}

QCoro::Task<void> SessionDiscovery::publishChunks(std::shared_ptr<PaneSweepReading::Chunks> chunks,
                                                  QUuid serverId, quint64 epoch) {
    // Chunks are applied one after another, in the order of arrival. Once this object is gone the
    // loop still empties the queue but applies nothing, since m_sources may be used no longer.
    const QPointer<SessionDiscovery> alive(this);
    while (std::optional<QList<PaneTail>> chunk = co_await chunks->next())
        if (alive)
            co_await m_sources.statusSamplingAsking.applyPaneChunkDetached(std::move(*chunk),
                                                                            serverId, epoch);
}

QCoro::Task<std::shared_ptr<SSHConnection>>
SessionDiscovery::connectOrNone(const Server& server,
                                const std::function<void(const std::exception_ptr&)>& failed) {
    // Gives null for a failure and for a cancellation alike; failed is called for the failure
    // alone, so callers do their bookkeeping there and just return on null. A success clears the
    // server's connect outcome here, which callers need not repeat.
    try {
        std::shared_ptr<SSHConnection> opened =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        m_sources.connections.noteConnectOutcome(server.id, std::nullopt);
        co_return opened;
    } catch (const CancellationError&) {
    } catch (...) {
        failed(std::current_exception());
    }
    co_return std::shared_ptr<SSHConnection>();
}

// Unlike mergeSessionList, this does not look at the sampled states: the listing and the present
// roster are all that TmuxRosterMerge::adopt is given.
void SessionDiscovery::adoptListing(const QUuid& serverId, const QList<TmuxSession>& listed) {
    SessionDirectory& directory = m_sources.directory;
    directory.noteListing(
        serverId,
        TmuxRosterMerge::adopt(listed, directory.sessionsByServerId().get().value(serverId)));
}

QCoro::Task<void> SessionDiscovery::listSessionsTheSampleFound(QUuid serverId,
                                                               const TmuxService& service,
                                                               const QList<PaneTail>& tails,
                                                               CancellationToken cancellation) {
    // Sessions the panes show but the roster lacks call for a new listing, unless an earlier one
    // already failed to bring them. If x and y are unlisted and the listing brings x, {y} is
    // remembered: a next sweep that lacks y alone asks nothing, one that lacks y and z lists
    // again.
    const QSet<SessionStateKey> unlisted = unlistedSessions(serverId, tails);
    if (unlisted.isEmpty() || m_unlistedAfterListing.value(serverId).contains(unlisted))
        co_return;
    if (const auto listed =
            co_await whileAlive(this, noneOnFailure(service.listSessions(cancellation))))
        adoptListing(serverId, *listed);
    // Worked out again from the roster as it now stands. After a failed listing this is the same
    // set as before, so the same sessions do not bring a request with each sweep; the slower
    // half's listing can still pick them up.
    m_unlistedAfterListing.insert(serverId, unlistedSessions(serverId, tails));
}

QSet<SessionStateKey> SessionDiscovery::unlistedSessions(const QUuid& serverId,
                                                         const QList<PaneTail>& tails) const {
    // The sample's sessions less the roster's. Several panes of one session count once, and
    // sockets are compared as given, without the canonical form.
    QSet<SessionStateKey> unlisted;
    for (const PaneTail& tail : tails)
        unlisted.insert({serverId, tail.sessionName, tail.socketName});
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        unlisted.remove({serverId, session.name, session.socketName});
    return unlisted;
}

bool SessionDiscovery::slowerHalfDue(const QUuid& serverId, const QDateTime& now) const {
    // A server without an entry is due at once. After that, 15,999 ms are too few and 16,000 ms
    // are enough.
    const auto last = m_lastSidecarTitleRefreshAt.constFind(serverId);
    return last == m_lastSidecarTitleRefreshAt.cend() || last->msecsTo(now) >= slowerHalfIntervalMs;
}

QCoro::Task<void> SessionDiscovery::sweepSlowerHalf(const Server& server,
                                                    const TmuxService& service,
                                                    SlowerHalfReads reads,
                                                    AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    SessionDirectory& directory = m_sources.directory;
    // The reads report their cancellation as a flag. Thrown again here, it ends the sweep in
    // sampleSessionStatuses without counting as a miss.
    if (reads.listingCancelled)
        throw CancellationError();
    // After a failed listing the extras run with the roster as it was.
    if (const auto& listed = reads.listing)
        adoptListing(serverId, *listed);
    // Comes after the listing is adopted, because the roster tells whether the server has
    // deputies. refreshDeputyDirectory sets the mark itself, even for a fetch that fails, so
    // sweeps read the directory once per server and later reads need a call from elsewhere.
    if (!m_deputyDirectoryRefreshAttemptedServerIds.contains(serverId) &&
        isDeputyRoster(directory.sessionsByServerId().get().value(serverId)))
        co_await whileAlive(this, refreshDeputyDirectory(serverId, service));
    // refreshDeputyDirectory swallows a cancellation, so it is checked for here, before titles are
    // written.
    cancellation.throwIfCancelled();
    m_sources.sessionTitlesAsking.applySidecarReads(serverId, reads.sidecars);
    co_await whileAlive(this, refreshLastHumanTurns(serverId, service));
    applyPaneExtras(serverId, reads.extras);
    // Sent last, so that listeners find the listing, the titles and the extras in place. A sweep
    // cancelled on the way does not get here.
    Q_EMIT serverSweptInFull(serverId);
}

void SessionDiscovery::noteSweepFailure(const Server& server, const std::exception_ptr& error,
                                        bool fromConnection) {
    // Counts misses in a row; a successful sweep sets the count back to zero.
    const qint64 failures = m_consecutiveSweepFailures.value(server.id, 0) + 1;
    m_consecutiveSweepFailures.insert(server.id, failures);
    m_hostnameReadAt.remove(server.id);
    if (fromConnection) {
        m_sources.connections.rememberReportedHostKey(server.id, error);
        m_sources.connections.noteConnectResult(server.id, error);
    }
    // Misses one and two stay silent and the third is logged. The set then holds back the fourth
    // and later ones, until a successful sweep takes the server out and a new outage can be
    // logged.
    if (failures >= staleAfterMisses && !m_loggedStaleOutage.contains(server.id)) {
        m_loggedStaleOutage.insert(server.id);
        const QString misses = QString::number(failures);
        DiagnosticLog& log = m_sources.log;
        log.warning(statusPollCategory,
                    QStringLiteral("Lost contact with ") + server.displayName +
                        QStringLiteral(" — ") + misses +
                        QStringLiteral(" status checks missed in a row; on-screen status is now "
                                       "a stale snapshot."));
        log.warning(statusPollCategory,
                    TelemetryEvents::line(FleetEventType::rosterStale, statusPollCategory,
                                          {{QStringLiteral("server"), server.displayName},
                                           {QStringLiteral("misses"), misses}}));
    }
    // Called after the count is raised, since the freshness is worked out from it.
    updateStaleSnapshotSignal(server.id);
}

ServerFreshness SessionDiscovery::serverFreshness(const QUuid& serverId) const {
    const qint64 failures = m_consecutiveSweepFailures.value(serverId, 0);
    const QHash<QUuid, QDateTime>& successes =
        m_sources.statusSampling.lastSuccessfulSweepAt().get();
    const auto lastSuccess = successes.constFind(serverId);
    // Stale takes both three misses and an earlier success. A server that has not been swept
    // successfully has no time of last contact to show, so it is given as live however often it
    // failed.
    if (failures < staleAfterMisses || lastSuccess == successes.cend())
        return ServerFreshness::live();
    return ServerFreshness::stale(*lastSuccess, failures);
}

void SessionDiscovery::updateStaleSnapshotSignal(const QUuid& serverId) {
    const ServerFreshness freshness = serverFreshness(serverId);
    if (freshness.isStale())
        m_sources.staleSnapshots.noteStaleSince(serverId, freshness.lastContact);
    else
        m_sources.staleSnapshots.noteFresh(serverId);
}

// ---- Deputy directories ----

QCoro::Task<void> SessionDiscovery::refreshDeputyDirectory(QUuid serverId) {
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return;
    // While the server's sign-in retries are paused no connection is tried, and its cards are
    // dropped rather than shown from an earlier read.
    if (m_sources.connectionsReading.authRetryPausedServerIds().get().contains(serverId)) {
        m_sources.directory.dropDeputyCards(serverId);
        co_return;
    }
    const Server server = *found;
    // A failed connection drops the cards through the handler; a cancelled one leaves them alone.
    const std::shared_ptr<SSHConnection> opened =
        co_await connectOrNone(server, [&](const std::exception_ptr& error) {
            m_sources.connections.noteConnectResult(serverId, error);
            m_sources.directory.dropDeputyCards(serverId);
        });
    if (!opened)
        co_return;
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    // The overload called here deals with its own failures, so what can still arrive is the
    // cancellation that whileAlive raises when this object has gone.
    try {
        co_await whileAlive(this, refreshDeputyDirectory(serverId, service));
    } catch (const CancellationError&) {
    }
}

QCoro::Task<void> SessionDiscovery::refreshDeputyDirectory(QUuid serverId,
                                                           const TmuxService& service) {
    // Marked before the fetch, so a failed attempt counts as well and the sweeps do not repeat it.
    m_deputyDirectoryRefreshAttemptedServerIds.insert(serverId);
    try {
        const QString text = co_await whileAlive(this, service.fetchDeputyDirectoryJSON());
        // Three outcomes: valid text replaces the cards, text that does not parse leaves the old
        // ones, and a failed fetch drops them.
        if (const auto cards = DeputyDirectoryParser::parseIfValid(text))
            m_sources.directory.noteDeputyCards(serverId, *cards);
    } catch (const CancellationError&) {
    } catch (...) {
        m_sources.directory.dropDeputyCards(serverId);
    }
}

QCoro::Task<void> SessionDiscovery::refreshAllDeputyDirectories() {
    // The ids are collected before a fetch starts, because rosters refers to a published value
    // that may change during the waits.
    QList<QUuid> ids;
    const auto& rosters = m_sources.directory.sessionsByServerId().get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster)
        if (isDeputyRoster(*roster))
            ids.append(roster.key());
    co_await eachServerAtOnce(ids,
                              [this](QUuid serverId) { return refreshDeputyDirectory(serverId); });
}

void SessionDiscovery::forgetServer(const QUuid& serverId) {
    m_sources.directory.forgetServer(serverId);
    // Lets a server saved again under the same id have its deputy directory read by a sweep once
    // more.
    m_deputyDirectoryRefreshAttemptedServerIds.remove(serverId);
}

// ---- The sweep's reading extras ----

QCoro::Task<void> SessionDiscovery::refreshLastHumanTurns(QUuid serverId,
                                                          const TmuxService& service) {
    // A copy of the roster, which a listing may replace while the turns are being read.
    const QList<TmuxSession> sessions =
        m_sources.directory.sessionsByServerId().get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    const QDateTime now = m_sources.clock.now();
    QSet<QString> seen;
    QList<TmuxCommands::TranscriptOwnerPair> pairs;
    for (const TmuxSession& session : sessions) {
        // The window is 259200 s, three days. A session idle for exactly that long is still read,
        // and so is one without an activity time.
        if (session.lastActivityAt && session.lastActivityAt->secsTo(now) > lastTurnWindowSeconds)
            continue;
        const LiveTitleKey key{serverId, session.name, session.socketName};
        const std::optional<QString> id = m_sources.labels.resolvedClaudeSessionId(
            serverId, session.name, session.socketName, key);
        // Two sessions can resolve to the same conversation. It is asked for once, with the owner
        // found for the first of them.
        if (!id || id->isEmpty() || seen.contains(*id))
            continue;
        seen.insert(*id);
        pairs.append({*id, m_sources.labels.resolvedClaudeOwnerUser(serverId, session.name,
                                                                     session.socketName, key)});
    }
    if (pairs.isEmpty())
        co_return;
    QList<TmuxListParser::LastHumanTurn> turns;
    try {
        turns = co_await whileAlive(this, service.lastHumanTurns(pairs));
    } catch (...) {
        // The turns are an extra, so a failure keeps the earlier ones and does not end the
        // caller's work. The return also covers this object having gone, when the loop below must
        // not touch m_sources.
        co_return;
    }
    for (const TmuxListParser::LastHumanTurn& turn : turns)
        m_sources.sessionTitlesAsking.noteLastHumanTurn(turn.sessionId, turn.at);
}

QCoro::Task<void> SessionDiscovery::refreshAgentChildCounts(QUuid serverId,
                                                            const TmuxService& service) {
    // The same memory the sweep's slower half reads with, so the two share what is remembered of
    // the server's panes.
    const auto memory = m_sources.samplingExtrasAsking.paneBindingMemory(serverId);
    TmuxService::PaneExtras extras;
    try {
        extras = co_await whileAlive(this, service.samplePaneExtras(memory));
    } catch (...) {
        // The counts and working directories published before stay as they are.
        co_return;
    }
    applyPaneExtras(serverId, extras);
}

void SessionDiscovery::applyPaneExtras(const QUuid& serverId,
                                       const TmuxService::PaneExtras& extras) {
    StatusSamplingAsking& sampling = m_sources.statusSamplingAsking;
    // A count needs both reads: the agent list gives the running children of each parent, the
    // bindings tie a parent to its session. With one missing nothing is published, so the earlier
    // counts stay instead of falling to none.
    if (extras.agentList && extras.bindings) {
        QList<std::pair<SessionStateKey, qint64>> counts;
        for (const SessionChildCount& count : AgentChildCounts::join(
                 AgentChildCounts::parsePaneBindings(*extras.bindings),
                 AgentChildCounts::runningChildCountsByParent(*extras.agentList)))
            counts.append({{serverId, count.sessionName, count.socketName}, count.count});
        sampling.publishAgentChildCounts(serverId, counts);
    }
    // Judged apart from the counts: the directories are published even when one of the two reads
    // above failed.
    if (!extras.workingDirs)
        return;
    QList<std::pair<SessionStateKey, QString>> dirs;
    for (const PaneWorkingDirs::Entry& entry : PaneWorkingDirs::parse(*extras.workingDirs))
        dirs.append({{serverId, entry.sessionName, entry.socketName}, entry.workingDirectory});
    sampling.publishWorkingDirs(serverId, dirs);
}

void SessionDiscovery::evictOtherTerminalsFromCatchAll() {
    // Without a default workspace there is no catch-all to clear, and items in other workspaces
    // are left alone.
    const std::optional<QUuid> catchAllId = m_sources.workspaceList.defaultWorkspaceId();
    if (!catchAllId)
        return;
    const auto evicted = [&](const WorkspaceItem& item) {
        return !keepsCatchAllItem(item, m_sources.groups.sessionBelongsOnlyInOtherTerminals(
                                            item.serverId, item.tmuxSessionName, item.socketName));
    };
    WorkspaceListAsking& workspaceList = m_sources.workspaceListAsking;
    // removeItems tells whether an item went, so the workspaces are saved after a change and not
    // with each sweep.
    if (workspaceList.removeItems(evicted, catchAllId))
        workspaceList.saveWorkspaces();
}

QSet<SessionStateKey>
SessionDiscovery::otherTerminalKeys(const std::optional<QUuid>& serverId) const {
    // Looks at the sessions that have a recent scrollback tail, so a session without one is left
    // out whatever its group. Without a server id the keys of all servers are gathered.
    QSet<SessionStateKey> keys;
    const QHash<SessionStateKey, QString>& tails =
        m_sources.statusSampling.recentScrollbackTails();
    for (auto tail = tails.cbegin(); tail != tails.cend(); ++tail) {
        const SessionStateKey& key = tail.key();
        if ((!serverId || key.serverId == *serverId) &&
            m_sources.groups.sessionBelongsOnlyInOtherTerminals(key.serverId, key.sessionName,
                                                                 key.socketName))
            keys.insert(key);
    }
    return keys;
}

void SessionDiscovery::refreshOtherTerminalDisplayIfChanged() {
    // Recounting all servers settles the request that a change of the saved servers left behind,
    // so later sweeps go back to their own server's part.
    m_otherTerminalsWholeRefreshDue = false;
    m_sources.samplingExtrasAsking.confirmOtherTerminalKeys(otherTerminalKeys(std::nullopt));
}

void SessionDiscovery::refreshOtherTerminalDisplayIfChanged(const QUuid& serverId) {
    if (m_otherTerminalsWholeRefreshDue) {
        refreshOtherTerminalDisplayIfChanged();
        return;
    }
    const QSet<SessionStateKey> part = otherTerminalKeys(serverId);
    const QSet<SessionStateKey>& shown =
        m_sources.samplingExtras.lastConfirmedOtherTerminalKeys().get();
    const auto onServer = [&](const SessionStateKey& key) { return key.serverId == serverId; };
    // shown holds the keys of all servers, so the sets cannot be compared whole. Equal counts and
    // each key of part being shown mean that this server's share is unchanged. With A1, A2 and B1
    // shown and a part of A1 and A3, the counts match at two but A3 is missing, so B1, A1 and A3
    // are confirmed.
    if (std::count_if(shown.cbegin(), shown.cend(), onServer) == part.size() &&
        std::all_of(part.cbegin(), part.cend(),
                    [&](const SessionStateKey& key) { return shown.contains(key); }))
        return;
    QSet<SessionStateKey> keys = shown;
    keys.removeIf(onServer);
    keys.unite(part);
    m_sources.samplingExtrasAsking.confirmOtherTerminalKeys(std::move(keys));
}

// ---- Checking one session ----

QCoro::Task<bool> SessionDiscovery::pruneIfSessionGone(QUuid serverId, QString sessionName,
                                                       std::optional<QString> socketName,
                                                       AppModelTaskScope scope) {
    // False has several meanings: the server is not saved, its retries are paused, the session
    // still runs, or a step failed. That includes a listing that fails after the session was
    // already forgotten, so false does not prove that nothing changed.
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found || m_sources.connectionsReading.automaticRetriesPaused(serverId))
        co_return false;
    const Server server = *found;
    try {
        co_return co_await checkAndPruneSession(server, std::move(sessionName),
                                                std::move(socketName), std::move(scope));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> SessionDiscovery::checkAndPruneSession(const Server& server, QString sessionName,
                                                         std::optional<QString> socketName,
                                                         AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken cancellation = scope.cancellation();
    const std::shared_ptr<SSHConnectionFactoryProviding> factory =
        m_sources.connections.backgroundConnectionFactory();
    const auto connect = [&]() -> QCoro::Task<std::shared_ptr<SSHConnection>> {
        // The failure is carried out of the handler, noted with the connections and then thrown
        // again, so that withSSHConnection still sees it. A cancellation is passed on at once and
        // leaves no trace in the connect results.
        std::exception_ptr failure;
        try {
            std::shared_ptr<SSHConnection> connection =
                co_await whileAlive(this, factory->connect(server));
            m_sources.connections.noteConnectOutcome(serverId, std::nullopt);
            co_return connection;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        m_sources.connections.rememberReportedHostKey(serverId, failure);
        m_sources.connections.noteConnectResult(serverId, failure);
        std::rethrow_exception(failure);
    };
    const auto body = [&](std::shared_ptr<SSHConnection> connection) -> QCoro::Task<bool> {
        const TmuxService service(std::move(connection));
        const bool exists =
            co_await whileAlive(this, service.sessionExists(sessionName, socketName, cancellation));
        if (!exists) {
            forgetSessionEverywhere(serverId, sessionName, socketName);
            const SessionStateKey key{serverId, sessionName, socketName};
            // The state has to go before the listing is merged. mergeSessionList keeps sessions
            // that a listing missed while their name still has a state, so with the state left in
            // place the ended session would return to the roster.
            m_sources.statusSamplingAsking.setSessionState(key, std::nullopt);
        }
        // Asked for whether or not the session exists, so the roster is brought up to date either
        // way.
        const TmuxService::SessionListing listing =
            co_await whileAlive(this, service.listSessionsWithFailures(cancellation));
        publishMergedListing(serverId, listing.sessions);
        // Uses the roster as just published, with the sessions the merge kept, so their workspace
        // items stay too.
        pruneStaleWorkspaceItems(serverId,
                                 m_sources.directory.sessionsByServerId().get().value(serverId),
                                 listing.failedSockets);
        co_return !exists;
    };
    co_return co_await withSSHConnection<bool>(connect, body);
}

QCoro::Task<SessionAliveness> SessionDiscovery::sessionAliveness(QUuid serverId,
                                                                 QString sessionName,
                                                                 std::optional<QString> socketName,
                                                                 AppModelTaskScope scope) {
    // Just asks: nothing is forgotten and no connect outcome is noted, unlike in
    // checkAndPruneSession.
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return SessionAliveness::unknown;
    const Server server = *found;
    const std::shared_ptr<SSHConnectionFactoryProviding> factory =
        m_sources.connections.backgroundConnectionFactory();
    const CancellationToken cancellation = scope.cancellation();
    try {
        // Both lambdas work on locals of this coroutine, which outlive the wait, and no member is
        // used after it, so whileAlive is not needed here.
        const bool exists = co_await withSSHConnection<bool>(
            [&] { return factory->connect(server); },
            [&](std::shared_ptr<SSHConnection> connection) -> QCoro::Task<bool> {
                const TmuxService service(std::move(connection));
                co_return co_await service.sessionExists(sessionName, socketName, cancellation);
            });
        co_return exists ? SessionAliveness::alive : SessionAliveness::gone;
    } catch (...) {
        // A server that cannot be reached must not be mistaken for one whose session ended, so a
        // failure, cancellation included, gives unknown and not gone.
        co_return SessionAliveness::unknown;
    }
}

// ---- Letting go of sessions that have gone ----

// Sockets are compared canonically: an entry filed under "default" or "" names the session a
// listing reports on the default socket. Entries of a socket that failed to answer stay.
void SessionDiscovery::pruneStaleWorkspaceItems(
    const QUuid& serverId, const QList<TmuxSession>& liveSessions,
    const QList<std::optional<QString>>& unansweredSockets) {
    // Built once, so workspace items and recent entries are judged by the same listing and the
    // same rule for silent sockets.
    const ListedSessions listed(serverId, liveSessions, unansweredSockets);
    WorkspaceListAsking& workspaceList = m_sources.workspaceListAsking;
    FavoritesAsking& favorites = m_sources.favorites;
    if (workspaceList.removeItems([&](const WorkspaceItem& item) {
            return item.serverId == serverId &&
                   !listed.keeps(item.tmuxSessionName, item.socketName);
        }))
        workspaceList.saveWorkspaces();
    favorites.forgetRecentlyUsedNoLongerListed(
        serverId, [&](const QString& sessionName, const std::optional<QString>& socketName) {
            return listed.keeps(sessionName, socketName);
        });
    // Stars outlive their sessions: an ended favourite is shown and reconnected from its star.
}

void SessionDiscovery::forgetSessionEverywhere(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) {
    // Workspace items are matched by canonical socket, so a call with "default" also removes an
    // item filed without a socket. The name and the server must match as well.
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    WorkspaceListAsking& workspaceList = m_sources.workspaceListAsking;
    if (workspaceList.removeItems([&](const WorkspaceItem& item) {
            return item.serverId == serverId && item.tmuxSessionName == sessionName &&
                   Workspace::canonicalSocket(item.socketName) == socket;
        }))
        workspaceList.saveWorkspaces();
    // Takes the socket as the caller gave it, not the canonical form used for the workspace items.
    m_sources.favorites.forgetRecentlyUsed(serverId, sessionName, socketName);
}

} // namespace pelicarte
