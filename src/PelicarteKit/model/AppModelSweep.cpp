// The status sweep of one server, its lost-contact bookkeeping and the stale-snapshot signal.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SamplingExtras.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SlowerHalfReads.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/tmux/DeputySessionFilter.h"
#include "PelicarteCore/tmux/TmuxRosterMerge.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace {

const QString statusPollCategory = QStringLiteral("status-poll");
// A running sweep blocks another for the same server for less than this long. At 119,999 ms a new
// one is still refused; at 120,000 ms it starts, so a sweep that hangs cannot stop polling for
// good.
constexpr qint64 sweepInFlightLimitMs = 120'000;
// Shortest time between two runs of the slower half for one server; the pane sample itself is not
// held back by it.
constexpr qint64 slowerHalfIntervalMs = 16'000;
// Failed sweeps in a row after which a server's states are a stale snapshot.
constexpr qint64 staleAfterMisses = 3;

// One deputy session is enough to make the whole roster count; an empty roster does not.
bool isDeputyRoster(const QList<TmuxSession>& roster) {
    return std::any_of(roster.cbegin(), roster.cend(), [](const TmuxSession& session) {
        return DeputySessionFilter::isDeputySession(session.socketName, session.name);
    });
}

} // namespace

// Entry point for one server's sweep. It does nothing for an unknown server, while automatic
// retries are paused, or while a recent sweep is still under way.
QCoro::Task<void> AppModel::sampleSessionStatuses(QUuid serverId, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found || serverConnections().automaticRetriesPaused(serverId))
        co_return;
    const QDateTime now = m_dependencies.clock();
    if (const auto began = m_samplerTickInFlightSince.constFind(serverId);
        began != m_samplerTickInFlightSince.cend() && began->msecsTo(now) < sweepInFlightLimitMs)
        co_return;
    m_samplerTickInFlightSince.insert(serverId, now);
    // Copied because the sweep suspends and the saved servers may change meanwhile, which could
    // leave the pointer dangling. The sweep takes this copy by reference, and it lives here until
    // the sweep ends.
    const Server server = *found;
    const QPointer<AppModel> alive(this);
    try {
        co_await sweep(server, std::move(scope));
    } catch (...) {
        // Only a cancellation reaches here (of the slower half, or the model went); it ends the
        // sweep quietly.
    }
    // The model may have been destroyed during the sweep, so the guard is checked before any
    // member is touched.
    if (alive)
        m_samplerTickInFlightSince.remove(serverId);
}

// Order of work: connect, sample the panes, apply them, record the success, then run the slower
// half if due. A failed connection or sample counts as a miss, while a cancelled one ends the
// sweep without counting.
QCoro::Task<void> AppModel::sweep(const Server& server, AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    std::shared_ptr<SSHConnection> opened;
    try {
        opened = co_await whileAlive(this, serverConnections().connectTo(server));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        // True marks the failure as one of connecting, so the connection outcome and any reported
        // host key are noted as well.
        noteSweepFailure(server, std::current_exception(), true);
        co_return;
    }
    serverConnections().noteConnectOutcome(serverId, std::nullopt);
    const BackgroundClose connection{opened};
    const TmuxService service(opened);
    // When the slower half is due, its reads run on the server beside the pane sample rather
    // than after it: they take longer than the sample, and nothing in them waits for it.
    std::optional<QCoro::Task<SlowerHalfReads>> slowerHalfReads;
    // The task starts running as soon as it is created, so this line sets the reads going while
    // the sample is still ahead; they are awaited further down.
    if (slowerHalfDue(serverId, m_dependencies.clock()))
        slowerHalfReads.emplace(SlowerHalfReads::read(service, cancellation));
    QList<PaneTail> tails;
    quint64 epoch = 0;
    try {
        co_await whileAlive(this, refreshRemoteHostname(serverId, service, cancellation));
        cancellation.throwIfCancelled();
        // The epoch is drawn before sampling and handed over with the tails, so it reflects when
        // this sample began, not when its answer arrived.
        epoch = statusSampling().issuePaneTailAuthorityEpoch();
        // One memory per server is kept between sweeps and created at the first; a server without
        // an entry gets an empty pointer from the map, filled just below.
        std::shared_ptr<PaneSweepMemory>& memory = samplingExtras().paneSweepMemories[serverId];
        if (!memory)
            memory = std::make_shared<PaneSweepMemory>();
        tails = co_await whileAlive(this, service.sampleAllPaneTails(memory, cancellation));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        // The connection did open, so only the miss is counted and the connect outcome noted above
        // stands.
        noteSweepFailure(server, std::current_exception(), false);
        co_return;
    }
    co_await whileAlive(this, applyPaneTailsDetached(tails, serverId, epoch));

    // Reached only once the tails have been applied, so an exception while applying them leaves
    // the last success time and the miss count as they were.
    statusSampling().lastSuccessfulSweepAt.modify(
        [&](QHash<QUuid, QDateTime>& times) { times.insert(serverId, m_dependencies.clock()); });
    m_consecutiveSweepFailures.insert(serverId, 0);
    // Removal succeeds only if an outage was logged, so the message appears once per logged outage
    // and not after one or two misses.
    if (m_loggedStaleOutage.remove(serverId))
        log().info(statusPollCategory, QStringLiteral("Reconnected to ") + server.displayName +
                                           QStringLiteral(" — live status resumed."));
    // Must follow the two updates above, because freshness is worked out from the miss count and
    // the last success time.
    updateStaleSnapshotSignal(serverId);
    evictOtherTerminalsFromCatchAll();
    refreshOtherTerminalDisplayIfChanged();

    const QDateTime now = m_dependencies.clock();
    // Checked again because time has passed. If 15.5 s had gone by at the start and the sample
    // took 1 s, the half is due now at 16.5 s although nothing was started earlier; the reads then
    // begin below.
    if (!slowerHalfDue(serverId, now))
        co_return;
    // The time is noted before the reads are awaited, so a slower half that fails or is cancelled
    // also waits the full interval before the next try.
    m_lastSidecarTitleRefreshAt.insert(serverId, now);
    if (!slowerHalfReads)
        slowerHalfReads.emplace(SlowerHalfReads::read(service, cancellation));
    SlowerHalfReads reads = co_await whileAlive(this, std::move(*slowerHalfReads));
    co_await whileAlive(this, sweepSlowerHalf(server, service, std::move(reads), std::move(scope)));
}

// A server with no recorded run is due at once; otherwise exactly 16,000 ms is already enough.
bool AppModel::slowerHalfDue(const QUuid& serverId, const QDateTime& now) const {
    const auto last = m_lastSidecarTitleRefreshAt.constFind(serverId);
    return last == m_lastSidecarTitleRefreshAt.cend() || last->msecsTo(now) >= slowerHalfIntervalMs;
}

// Takes in the roster first, since the steps after it work with the sessions listed there, and
// then the sidecars, human turns and child counts one after another.
QCoro::Task<void> AppModel::sweepSlowerHalf(const Server& server, const TmuxService& service,
                                            SlowerHalfReads reads, AppModelTaskScope scope) {
    const QUuid serverId = server.id;
    const CancellationToken& cancellation = scope.cancellation();
    // Thrown rather than returned, so it travels up through sweep and ends in the catch of
    // sampleSessionStatuses.
    if (reads.listingCancelled)
        throw CancellationError();
    // After a failed listing the extras run with the roster as it was.
    if (const auto& listed = reads.listing) {
        // The listing is merged with the roster held so far instead of simply replacing it.
        const QList<TmuxSession> roster = TmuxRosterMerge::adopt(
            *listed, sessionDirectory().sessionsByServerId.get().value(serverId));
        sessionDirectory().sessionsByServerId.modify(
            [&](QHash<QUuid, QList<TmuxSession>>& rosters) { rosters.insert(serverId, roster); });
    }
    // Looks at the roster just stored, or at the old one after a failed listing, and skips servers
    // already in the attempted set.
    if (!m_deputyDirectoryRefreshAttemptedServerIds.contains(serverId) &&
        isDeputyRoster(sessionDirectory().sessionsByServerId.get().value(serverId)))
        co_await whileAlive(this, refreshDeputyDirectory(serverId, service));
    // The deputy refresh may have suspended for a while, so a cancellation in that time stops the
    // pass before the sidecars change any state.
    cancellation.throwIfCancelled();
    applySidecarReads(serverId, reads.sidecars);
    co_await whileAlive(this, refreshLastHumanTurns(serverId, service));
    co_await whileAlive(this, refreshAgentChildCounts(serverId, service));

    // Starts a member function that the sweep does not wait for. The model is held weakly and
    // checked before the call, and the task's own token is not used, so cancelling the sweep's
    // scope does not reach this work through it.
    const auto startDetached = [this, serverId](QCoro::Task<void> (AppModel::*work)(QUuid)) {
        TaskHandle::start([model = QPointer<AppModel>(this), serverId,
                           work](CancellationToken) -> QCoro::Task<void> {
            if (model)
                co_await (model.data()->*work)(serverId);
        });
    };
    // Filing and naming share the organizer, so either preference starts it; reconciling derived
    // names needs the naming preference alone.
    if (preferences().autoFileSessionsEnabled.get() ||
        preferences().autoNameUnnamedSessionsEnabled.get())
        startDetached(&AppModel::runSessionOrganizer);
    if (preferences().autoNameUnnamedSessionsEnabled.get())
        startDetached(&AppModel::reconcileDerivedSessionNames);
}

// Counts one miss. Connection details are noted only when connecting failed, since an error from
// sampling says nothing about how the connection was made.
void AppModel::noteSweepFailure(const Server& server, const std::exception_ptr& error,
                                bool fromConnection) {
    const qint64 failures = m_consecutiveSweepFailures.value(server.id, 0) + 1;
    m_consecutiveSweepFailures.insert(server.id, failures);
    if (fromConnection) {
        serverConnections().rememberReportedHostKey(server.id, error);
        serverConnections().noteConnectOutcome(server.id,
                                               ServerConnections::diagnosticOf(error).category);
    }
    // Both warnings are logged once per outage. The third miss in a row logs them and adds the
    // server to the set, so the fourth and fifth stay silent until a successful sweep takes it out
    // again.
    if (failures >= staleAfterMisses && !m_loggedStaleOutage.contains(server.id)) {
        m_loggedStaleOutage.insert(server.id);
        const QString misses = QString::number(failures);
        log().warning(statusPollCategory,
                      QStringLiteral("Lost contact with ") + server.displayName +
                          QStringLiteral(" — ") + misses +
                          QStringLiteral(" status checks missed in a row; on-screen status is now "
                                         "a stale snapshot."));
        log().warning(statusPollCategory,
                      TelemetryEvents::line(FleetEventType::rosterStale, statusPollCategory,
                                            {{QStringLiteral("server"), server.displayName},
                                             {QStringLiteral("misses"), misses}}));
    }
    // Runs after every miss, not only the logged one, so the signal always follows the current
    // count.
    updateStaleSnapshotSignal(server.id);
}

ServerFreshness AppModel::serverFreshness(const QUuid& serverId) const {
    const qint64 failures = m_consecutiveSweepFailures.value(serverId, 0);
    const QHash<QUuid, QDateTime>& successes = statusSampling().lastSuccessfulSweepAt.get();
    const auto lastSuccess = successes.constFind(serverId);
    // Stale needs both three misses and an earlier success, because the snapshot is dated by the
    // last contact. A server not yet reached successfully is reported live here, however many
    // misses it has.
    if (failures < staleAfterMisses || lastSuccess == successes.cend())
        return ServerFreshness::live();
    return ServerFreshness::stale(*lastSuccess, failures);
}

// The map holds the time of last contact, not the time the outage was noticed. After a success at
// 10:00 and three misses the entry reads 10:00; a fourth miss finds the same time and changes
// nothing, and the next success removes it. Writing only on a difference avoids needless updates
// of the published map.
void AppModel::updateStaleSnapshotSignal(const QUuid& serverId) {
    const ServerFreshness freshness = serverFreshness(serverId);
    const QHash<QUuid, QDateTime>& signal = sessionDirectory().staleSnapshotSince.get();
    if (freshness.isStale()) {
        if (const auto shown = signal.constFind(serverId);
            shown == signal.cend() || *shown != freshness.lastContact)
            sessionDirectory().staleSnapshotSince.modify(
                [&](QHash<QUuid, QDateTime>& map) { map.insert(serverId, freshness.lastContact); });
    } else if (signal.contains(serverId)) {
        sessionDirectory().staleSnapshotSince.modify(
            [&](QHash<QUuid, QDateTime>& map) { map.remove(serverId); });
    }
}

} // namespace pelicarte
