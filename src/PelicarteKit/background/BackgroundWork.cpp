/*
 * Runs the model's repeated refreshes and those set off by events. The three loop starters share
 * startIntervalLoop, which fills a TaskHandle slot with a coroutine that runs a pass, sleeps and
 * repeats until it is cancelled or the object is gone. Roster changes go through a debounce,
 * desktop signals through a throttle, and a wake also starts a sweep over the saved servers. The
 * loops hold a QPointer and test it after waiting, because the object can be destroyed meanwhile.
 * The destructor calls stop(), which cancels the slots and drops the desktop connections.
 */
#include "PelicarteKit/background/BackgroundWork.h"

#include "PelicarteKit/background/DetachedRefreshing.h"
#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"

#include <utility>

namespace pelicarte {

namespace {

constexpr std::chrono::milliseconds detachedRosterDebounceInterval{250};
constexpr qint64 recoveryThrottleMs = 1500;
const QString wakeRefreshCategory = QStringLiteral("wake-refresh");

// A loop's pause: a cancelled sleep ends early and the loop sees the cancellation at its check.
QCoro::Task<void> pause(Sleeping& sleep, std::chrono::nanoseconds interval,
                        CancellationToken cancellation) {
    try {
        co_await sleep.sleep(interval, cancellation);
    } catch (const CancellationError&) {
    }
}

// Cancelling before the slot is overwritten matters: afterwards no handle to the old task would be
// left here, and two loops of one kind could go on side by side.
void replace(std::optional<TaskHandle>& slot, TaskHandle::Body body) {
    if (slot)
        slot->cancel();
    slot = TaskHandle::start(std::move(body));
}

} // namespace

// Sources holds references, so whatever it names must outlive this object.
BackgroundWork::BackgroundWork(Sources sources) : m_sources(std::move(sources)) {}

BackgroundWork::~BackgroundWork() {
    stop();
}

void BackgroundWork::stop() {
    for (auto* slot : {&m_deputyDirectoryRefreshTask, &m_statusSamplerTask, &m_detachedRefreshTask,
                       &m_detachedRosterDebounce})
        if (*slot)
            (*slot)->cancel();
    // The exchange empties the list, so a second stop(), such as the destructor's after an
    // explicit one, finds no old connections in it.
    for (const QMetaObject::Connection& observer : std::exchange(m_desktopObservers, {}))
        disconnect(observer);
    disconnect(m_wakeRefreshObserver);
}

// ---- Loops ----

void BackgroundWork::startStatusSampler(std::chrono::nanoseconds interval) {
    startIntervalLoop(m_statusSamplerTask, interval, &BackgroundWork::sampleEveryServer);
}

void BackgroundWork::stopStatusSampler() {
    if (m_statusSamplerTask)
        m_statusSamplerTask->cancel();
    // Cancelling alone is not enough, since statusSamplerRunning() only asks whether the slot
    // holds a value.
    m_statusSamplerTask.reset();
}

void BackgroundWork::startDetachedRefreshLoop(std::chrono::nanoseconds interval) {
    startIntervalLoop(m_detachedRefreshTask, interval,
                      [](QPointer<BackgroundWork> self, CancellationToken) {
                          // This refresh takes no token, so a cancelled loop ends only after the
                          // pass has returned.
                          return self->m_sources.detached.refreshAllDetachedClaudeSessions();
                      });
}

void BackgroundWork::startDeputyDirectoryRefreshLoop(std::chrono::nanoseconds interval) {
    startIntervalLoop(m_deputyDirectoryRefreshTask, interval,
                      [](QPointer<BackgroundWork> self, CancellationToken) {
                          return self->m_sources.sessions.refreshAllDeputyDirectories();
                      });
}

void BackgroundWork::startIntervalLoop(std::optional<TaskHandle>& slot,
                                       std::chrono::nanoseconds interval, Pass pass) {
    // The lambda is no coroutine itself. It calls the static intervalLoop, whose parameters are
    // copied into the coroutine's frame, so the loop does not depend on the captures living on.
    replace(slot, [self = QPointer<BackgroundWork>(this), pass, interval](CancellationToken token) {
        return intervalLoop(self, pass, interval, std::move(token));
    });
}

QCoro::Task<void> BackgroundWork::intervalLoop(QPointer<BackgroundWork> self, Pass pass,
                                               std::chrono::nanoseconds interval,
                                               CancellationToken cancellation) {
    if (!self)
        co_return;
    // The interval counts from the end of a pass: with a 5 s interval, a pass of 2 s starts every
    // 7 s, and passes of one loop do not overlap.
    while (!cancellation.isCancelled()) {
        if (self)
            co_await pass(self, cancellation);
        // Work that ends as a pass runs may no longer sleep.
        if (cancellation.isCancelled() || !self)
            break;
        co_await pause(self->m_sources.loopSleep, interval, cancellation);
    }
}

QCoro::Task<void> BackgroundWork::sampleEveryServer(QPointer<BackgroundWork> self,
                                                    CancellationToken cancellation) {
    // The ids are copied before the first wait, so a change of the saved servers cannot disturb
    // the iteration. A server added during the sweep waits for the next pass.
    QList<QUuid> ids;
    for (const Server& server : self->m_sources.savedServers.servers().get())
        ids.append(server.id);
    for (const QUuid& id : ids) {
        if (cancellation.isCancelled() || !self)
            co_return;
        co_await self->m_sources.sessions.sampleSessionStatuses(
            id, AppModelTaskScope().withCancellation(cancellation));
    }
}

void BackgroundWork::installRosterDebounce() {
    m_sources.directory.sessionsByServerId().subscribe(
        this, [this](const QHash<QUuid, QList<TmuxSession>>&) {
            // Each change cancels the pending task and starts the 250 ms again: changes at 0, 100
            // and 200 ms lead to one rebuild at about 450 ms.
            replace(m_detachedRosterDebounce,
                    [self = QPointer<BackgroundWork>(this),
                     &sleep = m_sources.loopSleep](CancellationToken token) -> QCoro::Task<void> {
                        // Calls sleep directly and not pause(), because the CancellationError has
                        // to leave the coroutine here. If it were swallowed, a replaced task would
                        // go on to rebuild at once.
                        co_await sleep.sleep(detachedRosterDebounceInterval, token);
                        if (self)
                            self->m_sources.detached.rebuildDetachedClaudeSessions();
                    });
        });
}

// ---- Connectivity recovery and the wake-from-sleep refresh ----

void BackgroundWork::installConnectivityRecoveryTriggers() {
    const RecoveryTriggerSources* sources = &m_sources.recoveryTriggers;
    // The connections are appended, so a second call adds another set and does not replace the
    // first.
    m_desktopObservers.append(QList<QMetaObject::Connection>{
        connect(sources, &RecoveryTriggerSources::applicationActivated, this,
                &BackgroundWork::signalConnectivityRecovery),
        connect(sources, &RecoveryTriggerSources::machineWoke, this,
                &BackgroundWork::signalConnectivityRecovery),
        // Only a change from unusable to usable counts; the first report only records.
        connect(
            sources, &RecoveryTriggerSources::networkPathChanged, this,
            [this](bool satisfied) {
                // The exchange stores the new state and yields the old one. Reports of false,
                // true, true signal once, at the second: the first has an empty previous value,
                // which does not equal false, and the third finds true.
                const std::optional<bool> previous =
                    std::exchange(m_lastNetworkPathWasSatisfied, satisfied);
                if (previous == false && satisfied)
                    signalConnectivityRecovery();
            },
            Qt::QueuedConnection),
    });
}

// At most one signal per 1.5 s: a trigger inside the window is dropped, not deferred.
void BackgroundWork::signalConnectivityRecovery() {
    const QDateTime now = m_sources.clock.now();
    // With triggers at 0, 1000 and 1600 ms the second is dropped and the third passes, because a
    // dropped trigger does not move the stored time.
    if (m_lastRecoveryTickAt && m_lastRecoveryTickAt->msecsTo(now) < recoveryThrottleMs)
        return;
    m_lastRecoveryTickAt = now;
    m_sources.connections.raiseConnectivityRecovery();
}

void BackgroundWork::installWakeFromSleepRefresh() {
    // Dropping the earlier connection first means a repeated install still starts one sweep per
    // wake, not two.
    disconnect(m_wakeRefreshObserver);
    m_wakeRefreshObserver =
        connect(&m_sources.recoveryTriggers, &RecoveryTriggerSources::machineWoke, this, [this] {
            TaskHandle::start([self = QPointer<BackgroundWork>(this)](
                                  CancellationToken cancellation) -> QCoro::Task<void> {
                if (self)
                    co_await self->refreshAllServersAfterWake(std::move(cancellation));
            });
        });
}

QCoro::Task<void> BackgroundWork::refreshAllServersAfterWake(CancellationToken cancellation) {
    // A local copy of the list, so servers saved or removed during the waits below do not affect
    // the iteration.
    const QList<Server> list = m_sources.savedServers.servers().get();
    ServerConnectionsAsking& connections = m_sources.connections;
    for (const Server& server : list) {
        if (cancellation.isCancelled())
            co_return;
        // Asked at each server's turn, so a pause that begins during the sweep still counts. A
        // paused server is neither refreshed nor sampled.
        if (m_sources.connectionsReading.automaticRetriesPaused(server.id))
            continue;
        // This coroutine works on this directly and has no QPointer to test, so each wait goes
        // through whileAlive before m_sources is used again.
        co_await whileAlive(this,
                            m_sources.sessions.refreshSessions(
                                server.id, AppModelTaskScope().withCancellation(cancellation)));
        if (cancellation.isCancelled())
            co_return;
        // Read only after the refresh has ended, because a failure is found in the server's
        // projection and not in a result of the call.
        const ServerPresentationProjection projection =
            connections.presentationProjection(server.id);
        if (const auto& diagnostic = projection.failureDiagnostic()) {
            DiagnosticLog& log = m_sources.log;
            log.warning(wakeRefreshCategory, QStringLiteral("Post-wake refresh of ") +
                                                 server.displayName + QStringLiteral(" failed: ") +
                                                 diagnostic->userFacingMessage);
            // The same failure is logged twice, as a sentence for a reader and as a telemetry line
            // with named fields.
            log.warning(wakeRefreshCategory,
                        TelemetryEvents::line(
                            FleetEventType::wakeRefreshFailed, wakeRefreshCategory,
                            {{QStringLiteral("server"), server.displayName},
                             {QStringLiteral("category"), caseName(diagnostic->category)}}));
        }
        if (cancellation.isCancelled())
            co_return;
        // Sampling follows even when a diagnostic was logged, so one failing server does not end
        // the sweep for those after it.
        co_await whileAlive(this,
                            m_sources.sessions.sampleSessionStatuses(
                                server.id, AppModelTaskScope().withCancellation(cancellation)));
    }
}

} // namespace pelicarte
