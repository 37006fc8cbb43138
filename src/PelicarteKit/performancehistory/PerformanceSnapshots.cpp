/*
 * Records the session counts about once a minute and publishes the growing history to whoever
 * draws it. A cancellable coroutine loop takes a snapshot, sleeps and repeats; each snapshot
 * gathers counts and live sessions from the injected sources and hands them to the tracker as one
 * job on its pool. That job returns the whole history, which replaces the published list. The
 * tracker is shared with those jobs, so it outlives the service while one still runs, and code
 * that resumes after an await checks a QPointer before it touches the service again.
 */
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

#include "PelicarteCore/concurrency/UtilityPool.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/performancehistory/DetachedSessionCounting.h"
#include "PelicarteKit/performancehistory/LiveSessionCounts.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/services/PerformanceTracker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <unistd.h>

#include <utility>

namespace pelicarte {

namespace {

// The pause between the end of one snapshot and the start of the next, so the real spacing is a
// little longer: when a save takes 2 s, snapshots start 62 s apart. One missed snapshot leaves
// about 120 s, still below the 150 s of ChartSeries::breakingGapMs.
constexpr std::chrono::seconds performanceSnapshotInterval{60};

// Runs the work on the tracker's own thread, so that a save of the whole history never holds
// up the interface, and hands back the history as it stands after it.
QCoro::Task<QList<PerformanceSnapshot>>
onTrackerThread(std::shared_ptr<PerformanceTracker> tracker,
                std::function<void(PerformanceTracker&)> work) {
    // Both are captured by copy: the job keeps the tracker alive even when the service is
    // destroyed or given another tracker meanwhile. Work and read share one job, so the list
    // returned already holds what the work added.
    auto running = QtConcurrent::run(&performanceTrackerPool(), [tracker, work] {
        work(*tracker);
        return tracker->allSnapshots();
    });
    co_return co_await std::move(running);
}

// A folder of the temporary area that only this user can enter: the user's own 0700 folder
// when it is usable, else a fresh one, so that no other user can plant or read the file.
QString privateTemporaryFolder() {
    const QString own = AppPaths::usableControlMasterDirectory(
        QDir::temp().filePath(QStringLiteral("pelicarte-%1").arg(::getuid())), ::getuid());
    if (!own.isEmpty())
        return own;
    QTemporaryDir fresh(QDir::temp().filePath(QStringLiteral("pelicarte-XXXXXX")));
    // Without this the folder would be deleted when the local object goes out of scope, before the
    // tracker could use its path. Its random name also means that a later run does not find this
    // history again.
    fresh.setAutoRemove(false);
    return fresh.path();
}

} // namespace

// m_sources has to stay declared ahead of m_performanceSnapshots, whose initializer reads
// m_sources.model. The sources are held by reference and must outlive the service.
PerformanceSnapshots::PerformanceSnapshots(Sources sources) : m_sources(std::move(sources)) {}

// A running loop ends with the service: left running it would snapshot for a model that is gone.
PerformanceSnapshots::~PerformanceSnapshots() {
    stopPerformanceSnapshotLoop();
}

void PerformanceSnapshots::startPerformanceSnapshotLoop() {
    stopPerformanceSnapshotLoop();
    // The window shows what earlier runs recorded before the first snapshot of this one.
    TaskHandle::start([self = QPointer<PerformanceSnapshots>(this)](CancellationToken) {
        // This task's handle is not kept in m_performanceSnapshotTask, so a stop does not cancel
        // it; the QPointer covers a service that is gone by the time it runs.
        return publishEarlierPerformanceHistory(self);
    });
    m_performanceSnapshotTask =
        TaskHandle::start([self = QPointer<PerformanceSnapshots>(this)](CancellationToken token) {
            return performanceSnapshotLoop(self, std::move(token));
        });
}

// The loop looks at its token only around the sleep, so a snapshot already under way still
// finishes and is recorded. Without a running loop this does nothing.
void PerformanceSnapshots::stopPerformanceSnapshotLoop() {
    if (m_performanceSnapshotTask)
        m_performanceSnapshotTask->cancel();
    m_performanceSnapshotTask.reset();
}

QCoro::Task<void> PerformanceSnapshots::performanceSnapshotLoop(QPointer<PerformanceSnapshots> self,
                                                                CancellationToken cancellation) {
    if (!self)
        co_return;
    co_await self->takePerformanceSnapshot();
    while (self && !cancellation.isCancelled()) {
        try {
            // A cancel during the pause arrives as CancellationError and ends the loop quietly.
            // The check after it covers a sleep that returned normally although the token was
            // cancelled.
            co_await self->m_sources.loopSleep.sleep(performanceSnapshotInterval, cancellation);
        } catch (const CancellationError&) {
            break;
        }
        if (cancellation.isCancelled())
            break;
        if (self)
            co_await self->takePerformanceSnapshot();
    }
}

QCoro::Task<void>
PerformanceSnapshots::publishEarlierPerformanceHistory(QPointer<PerformanceSnapshots> self) {
    if (self)
        co_await self->publishPerformanceHistory();
}

QCoro::Task<void> PerformanceSnapshots::takePerformanceSnapshot() {
    const QDateTime now = m_sources.clock.now();
    if (!m_sources.storageNotices.storageIsEphemeral())
        sampleMemoryWatermark(now);
    // The live set identifies a session by server, name and socket; the listed set holds each
    // server that has a roster, even an empty one. That keeps a server without sessions distinct
    // from one not listed yet.
    QSet<SessionIdentity> live;
    QSet<QUuid> listed;
    const auto& rosters = m_sources.directory.sessionsByServerId().get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster) {
        listed.insert(roster.key());
        for (const TmuxSession& session : *roster)
            live.insert({roster.key(), session.name, session.socketName});
    }
    // Before the first listing every count would read 0: the minute is left out, as a gap.
    if (listed.isEmpty() && !m_sources.savedServers.servers().get().isEmpty())
        co_return;
    const LiveSessionCounts counts = liveSessionCounts();
    // Called for its side effect: m_performanceTracker must be set before it is passed to the job
    // below.
    performanceTracker();
    const QPointer<PerformanceSnapshots> self(this);
    // Named, not built in the call: GCC destroys a temporary argument of an awaited call twice.
    const std::function<void(PerformanceTracker&)> record = [=](PerformanceTracker& tracker) {
        // Runs on the tracker's thread, so it works on copies of the counts and sets and does not
        // reach into the service.
        tracker.recordSnapshot(counts.waitingForYou, counts.inProgress, counts.broken,
                               counts.detached, counts.starred, live, listed, now);
    };
    QList<PerformanceSnapshot> history = co_await onTrackerThread(m_performanceTracker, record);
    if (self)
        m_performanceSnapshots.set(std::move(history));
}

void PerformanceSnapshots::watchMemoryWatermark(QSettings& defaults, const QDateTime& runStartedAt,
                                                const MemoryFootprintReading& footprint) {
    m_memoryWatermarkSampler =
        std::make_unique<MemoryWatermarkSampler>(defaults, runStartedAt, footprint);
}

void PerformanceSnapshots::sampleMemoryWatermark(const QDateTime& now) {
    DiagnosticLog& log = m_sources.log;
    // The sampler exists only once watchMemoryWatermark has run, which therefore has to come
    // before the first snapshot unless storage is ephemeral.
    m_memoryWatermarkSampler->sample(
        int(m_sources.sessionWindows.openSessionWindows().get().size()),
        int(m_sources.statusSampling.sessionsHidingToolActivity().get().size()), now,
        [&log](const TelemetryContext& context) {
            TelemetryEvents::emitLine(FleetEventType::crashMarker, QStringLiteral("memory"),
                                      context, log);
        });
}

// The total is for readers of the live counts: takePerformanceSnapshot does not pass it to the
// tracker.
LiveSessionCounts PerformanceSnapshots::liveSessionCounts() const {
    return {.waitingForYou = m_sources.groups.sessionsNeedingYou().size(),
            .inProgress = m_sources.groups.inProgressSessions().size(),
            .broken = m_sources.groups.brokenConnectionSessions().size(),
            .detached = m_sources.detachedConversations.detachedSessionCount(),
            .starred = m_sources.favorites.starredSessions().get().size(),
            .totalSessions = m_sources.directory.totalLiveSessionCount()};
}

QCoro::Task<void> PerformanceSnapshots::publishPerformanceHistory() {
    performanceTracker();
    const QPointer<PerformanceSnapshots> self(this);
    // Empty work is enough, as onTrackerThread returns the history whatever the work does.
    const std::function<void(PerformanceTracker&)> readOnly = [](PerformanceTracker&) {};
    QList<PerformanceSnapshot> history = co_await onTrackerThread(m_performanceTracker, readOnly);
    if (self)
        m_performanceSnapshots.set(std::move(history));
}

PerformanceTracker& PerformanceSnapshots::performanceTracker() {
    if (!m_performanceTracker) {
        const QString fileName = QStringLiteral("performance-snapshots.json");
        QString path;
        try {
            // A throw here only moves the history to the private temporary folder, under a
            // prefixed file name.
            path = QDir(AppPaths::applicationSupport()).filePath(fileName);
        } catch (const std::exception&) {
            path = QDir(privateTemporaryFolder()).filePath(QStringLiteral("pelicarte-") + fileName);
        }
        m_performanceTracker = std::make_shared<PerformanceTracker>(path);
    }
    return *m_performanceTracker;
}

// Takes ownership. Jobs already started keep the former tracker through their own shared pointer,
// and a null tracker makes performanceTracker() build the default one on next use. The published
// list stays as it is until the next snapshot or publish.
void PerformanceSnapshots::setPerformanceTracker(std::unique_ptr<PerformanceTracker> tracker) {
    m_performanceTracker = std::move(tracker);
}

} // namespace pelicarte
