// The minute-by-minute snapshot of session counts and memory behind the performance window.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/StorageNotices.h"

#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/LiveSessionCounts.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/UtilityPool.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/services/PerformanceTracker.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace {

// Runs the work on the tracker's own thread, so that a save of the whole history never holds
// up the interface, and hands back the history as it stands after it.
QCoro::Task<QList<PerformanceSnapshot>>
onTrackerThread(std::shared_ptr<PerformanceTracker> tracker,
                std::function<void(PerformanceTracker&)> work) {
    auto running = QtConcurrent::run(&performanceTrackerPool(), [tracker, work] {
        work(*tracker);
        return tracker->allSnapshots();
    });
    co_return co_await std::move(running);
}

} // namespace

QCoro::Task<void> AppModel::takePerformanceSnapshot() {
    const QDateTime now = m_dependencies.clock();
    if (!storageNotices().storageIsEphemeral()) {
        DiagnosticLog& log = *m_dependencies.diagnosticLog;
        m_memoryWatermarkSampler->sample(
            int(sessionWindows().openSessionWindows.get().size()),
            int(statusSampling().sessionsHidingToolActivity.get().size()), now,
            [&log](const TelemetryContext& context) {
                TelemetryEvents::emitLine(FleetEventType::crashMarker, QStringLiteral("memory"),
                                          context, log);
            });
    }
    QSet<SessionIdentity> live;
    QSet<QUuid> listed;
    const auto& rosters = sessionDirectory().sessionsByServerId.get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster) {
        listed.insert(roster.key());
        for (const TmuxSession& session : *roster)
            live.insert({roster.key(), session.name, session.socketName});
    }
    // Before the first listing every count would read 0: the minute is left out, as a gap.
    if (listed.isEmpty() && !sessionDirectory().servers.get().isEmpty())
        co_return;
    const LiveSessionCounts counts = liveSessionCounts();
    performanceTracker();
    const QPointer<AppModel> self(this);
    // Named, not built in the call: GCC destroys a temporary argument of an awaited call twice.
    const std::function<void(PerformanceTracker&)> record = [=](PerformanceTracker& tracker) {
        tracker.recordSnapshot(counts.waitingForYou, counts.inProgress, counts.broken,
                               counts.detached, counts.starred, live, listed, now);
    };
    QList<PerformanceSnapshot> history = co_await onTrackerThread(m_performanceTracker, record);
    if (self)
        connectionLoops().performanceSnapshots.set(std::move(history));
}

LiveSessionCounts AppModel::liveSessionCounts() const {
    return {.waitingForYou = orderedNeedingYou(attentionNeededSessions(), rateLimitedSessions(),
                                               waitingForYouSessions())
                                 .size(),
            .inProgress = inProgressSessions().size(),
            .broken = brokenConnectionSessions().size(),
            .detached = detachedConversations().detachedClaudeSessions.get().size(),
            .starred = favorites().starredSessions.get().size(),
            .totalSessions = totalLiveSessionCount()};
}

QCoro::Task<void> AppModel::publishPerformanceHistory() {
    performanceTracker();
    const QPointer<AppModel> self(this);
    const std::function<void(PerformanceTracker&)> readOnly = [](PerformanceTracker&) {};
    QList<PerformanceSnapshot> history = co_await onTrackerThread(m_performanceTracker, readOnly);
    if (self)
        connectionLoops().performanceSnapshots.set(std::move(history));
}

void AppModel::stopPerformanceSnapshotLoop() {
    if (m_performanceSnapshotTask)
        m_performanceSnapshotTask->cancel();
    m_performanceSnapshotTask.reset();
}

} // namespace pelicarte
