#pragma once

#include "PelicarteCore/model/Clock.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace pelicarte {

class DetachedRefreshing;
class DiagnosticLog;
class RecoveryTriggerSources;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SavedServersReading;
class SessionRefreshing;
class SessionDiscoveryReading;
class Sleeping;

// The model's background loops (the status sampler, the detached and deputy refreshes), the
// detached roster's debounce, connectivity recovery and the refresh after a wake.
class BackgroundWork : public QObject {
    Q_OBJECT

public:
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        ServerConnectionsAsking& connections;
        // Which servers' automatic reconnects are paused.
        const ServerConnectionsReading& connectionsReading;
        // The passes the loops and the recovery run, each the work of another feature.
        SessionRefreshing& sessions;
        DetachedRefreshing& detached;
        const RecoveryTriggerSources& recoveryTriggers;
        const Clock& clock;
        DiagnosticLog& log;
        // Throws CancellationError once the token is cancelled.
        Sleeping& loopSleep;
    };

    explicit BackgroundWork(Sources sources);
    ~BackgroundWork() override;

    // Each starter replaces the loop of its kind; a pass runs at once, then the loop sleeps.
    void startStatusSampler(std::chrono::nanoseconds interval);
    void startDetachedRefreshLoop(std::chrono::nanoseconds interval);
    void startDeputyDirectoryRefreshLoop(std::chrono::nanoseconds interval);
    // Cancels the sampler loop, if any; a sweep already running finishes its own work.
    void stopStatusSampler();
    bool statusSamplerRunning() const { return m_statusSamplerTask.has_value(); }

    // A change of the roster rebuilds the detached one 250 ms after the last change.
    void installRosterDebounce();
    // The desktop's activation, wake and network return tick the connections' recovery.
    void installConnectivityRecoveryTriggers();
    // A wake refreshes every server, from then on.
    void installWakeFromSleepRefresh();

    // After a wake every server not paused is refreshed, then sampled, one after another.
    QCoro::Task<void> refreshAllServersAfterWake(CancellationToken cancellation = {});

    // Ends every loop and pending debounce and stops listening to the desktop: a loop left
    // running would sleep and wake for nothing for the rest of the process.
    void stop();

private:
    // One pass of a loop, run while the work is there.
    using Pass = QCoro::Task<void> (*)(QPointer<BackgroundWork> self, CancellationToken);
    void startIntervalLoop(std::optional<TaskHandle>& slot, std::chrono::nanoseconds interval,
                           Pass pass);
    static QCoro::Task<void> intervalLoop(QPointer<BackgroundWork> self, Pass pass,
                                          std::chrono::nanoseconds interval,
                                          CancellationToken cancellation);
    // Every saved server, one after another.
    static QCoro::Task<void> sampleEveryServer(QPointer<BackgroundWork> self,
                                               CancellationToken cancellation);
    void signalConnectivityRecovery();

    const Sources m_sources;
    std::optional<TaskHandle> m_statusSamplerTask;
    std::optional<TaskHandle> m_detachedRefreshTask;
    std::optional<TaskHandle> m_deputyDirectoryRefreshTask;
    std::optional<TaskHandle> m_detachedRosterDebounce;
    std::optional<QDateTime> m_lastRecoveryTickAt;
    std::optional<bool> m_lastNetworkPathWasSatisfied;
    QList<QMetaObject::Connection> m_desktopObservers;
    QMetaObject::Connection m_wakeRefreshObserver;
};

} // namespace pelicarte
