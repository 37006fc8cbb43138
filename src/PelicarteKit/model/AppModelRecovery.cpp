// Connectivity recovery and the wake-from-sleep refresh.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/events/RecoveryTriggerSources.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"

#include <QPointer>

namespace pelicarte {

namespace {

constexpr qint64 recoveryThrottleMs = 1500;
const QString wakeRefreshCategory = QStringLiteral("wake-refresh");

} // namespace

// Waking the machine can also activate the application, so two triggers may arrive for one event;
// the throttle in signalConnectivityRecovery reduces them to one signal when they fall close
// together.
void AppModel::installConnectivityRecoveryTriggers() {
    const RecoveryTriggerSources* sources = m_dependencies.recoveryTriggers.get();
    m_connectivityRecoveryObservers = {
        connect(sources, &RecoveryTriggerSources::applicationActivated, this,
                &AppModel::signalConnectivityRecovery),
        connect(sources, &RecoveryTriggerSources::machineWoke, this,
                &AppModel::signalConnectivityRecovery),
        // Only a change from unusable to usable counts; the first report only records.
        connect(
            sources, &RecoveryTriggerSources::networkPathChanged, this,
            [this](bool satisfied) {
                // The new value is stored whether or not it leads to a signal. Reports of false,
                // false, true, true signal once, on the third. The queued connection runs this on
                // the model's own thread, even if the report is emitted from another.
                const std::optional<bool> previous =
                    std::exchange(m_lastNetworkPathWasSatisfied, satisfied);
                // An empty optional does not equal false, so a first report of true does not pass
                // for a regained network.
                if (previous == false && satisfied)
                    signalConnectivityRecovery();
            },
            Qt::QueuedConnection),
    };
}

// At most one signal per 1.5 s: a trigger inside the window is dropped, not deferred.
void AppModel::signalConnectivityRecovery() {
    const QDateTime now = m_dependencies.clock();
    if (m_lastRecoveryTickAt && m_lastRecoveryTickAt->msecsTo(now) < recoveryThrottleMs)
        return;
    // Moves only when a signal goes through, so a steady stream of triggers cannot hold recovery
    // off. Triggers at 0, 1000 and 1600 ms signal at 0 and 1600.
    m_lastRecoveryTickAt = now;
    // Adding in unsigned arithmetic makes the counter wrap at its limit, where signed overflow
    // would be undefined behaviour.
    serverConnections().connectivityRecoveryTick.set(static_cast<qint64>(
        static_cast<quint64>(serverConnections().connectivityRecoveryTick.get()) + 1));
}

void AppModel::installWakeFromSleepRefresh() {
    // Drops the earlier connection so that installing twice does not refresh twice per wake. A
    // connection that was never made is simply ignored.
    disconnect(m_wakeRefreshObserver);
    m_wakeRefreshObserver = connect(
        m_dependencies.recoveryTriggers.get(), &RecoveryTriggerSources::machineWoke, this, [this] {
            // The connection's context object guards only the delivery of the signal, not the task
            // started from it, so the task holds a QPointer and does nothing if the model has
            // gone.
            TaskHandle::start([model = QPointer<AppModel>(this)](
                                  CancellationToken cancellation) -> QCoro::Task<void> {
                if (model)
                    co_await model->refreshAllServersAfterWake(std::move(cancellation));
            });
        });
}

// For callers without a token: the one made here is not handed back, so they cannot cancel the run
// through it.
QCoro::Task<void> AppModel::refreshAllServersAfterWake() {
    return refreshAllServersAfterWake(CancellationToken());
}

// Takes the servers one at a time, and for each refreshes the sessions before sampling their
// statuses. Cancellation is checked between the steps, so a cancelled run starts no further step.
QCoro::Task<void> AppModel::refreshAllServersAfterWake(CancellationToken cancellation) {
    // A copy, because the server list may change during the awaits while this loop is still
    // walking it.
    const QList<Server> list = sessionDirectory().servers.get();
    for (const Server& server : list) {
        if (cancellation.isCancelled())
            co_return;
        // A server whose automatic retries are paused gets neither the refresh nor the sampling;
        // the loop goes on to the next one.
        if (serverConnections().automaticRetriesPaused(server.id))
            continue;
        if (wakeRefreshSessionsOverride)
            co_await whileAlive(this, wakeRefreshSessionsOverride(server.id));
        else
            co_await whileAlive(
                this,
                refreshSessions(server.id, AppModelTaskScope().withCancellation(cancellation)));
        if (cancellation.isCancelled())
            co_return;
        // The refresh's result is read back from the server's presentation state, so this has to
        // come after the await.
        const ServerPresentationProjection projection =
            serverConnections().presentationProjection(server.id);
        // A failure is logged twice, as a readable sentence and as a structured event carrying the
        // category. It does not end the round: sampling still follows for the same server.
        if (const auto& diagnostic = projection.failureDiagnostic()) {
            log().warning(wakeRefreshCategory,
                          QStringLiteral("Post-wake refresh of ") + server.displayName +
                              QStringLiteral(" failed: ") + diagnostic->userFacingMessage);
            log().warning(wakeRefreshCategory,
                          TelemetryEvents::line(
                              FleetEventType::wakeRefreshFailed, wakeRefreshCategory,
                              {{QStringLiteral("server"), server.displayName},
                               {QStringLiteral("category"), caseName(diagnostic->category)}}));
        }
        if (cancellation.isCancelled())
            co_return;
        if (wakeSampleSessionStatusesOverride)
            co_await whileAlive(this, wakeSampleSessionStatusesOverride(server.id));
        else
            co_await whileAlive(
                this, sampleSessionStatuses(server.id,
                                            AppModelTaskScope().withCancellation(cancellation)));
    }
}

} // namespace pelicarte
