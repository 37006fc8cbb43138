// The minute-by-minute snapshot of session counts and memory behind the performance window.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/services/PerformanceTracker.h"

namespace pelicarte {

QCoro::Task<void> AppModel::takePerformanceSnapshot() {
    const QDateTime now = m_dependencies.clock();
    if (!m_storageIsEphemeral) {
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
    const auto& rosters = sessionDirectory().sessionsByServerId.get();
    for (auto roster = rosters.cbegin(); roster != rosters.cend(); ++roster)
        for (const TmuxSession& session : *roster)
            live.insert({roster.key(), session.name, session.socketName});
    PerformanceTracker& tracker = performanceTracker();
    tracker.recordSnapshot(
        orderedNeedingYou(attentionNeededSessions(), rateLimitedSessions(), waitingForYouSessions())
            .size(),
        inProgressSessions().size(), brokenConnectionSessions().size(),
        detachedSessions().detachedClaudeSessions.get().size(),
        favorites().starredSessions.get().size(), live, now);
    connectionLoops().performanceSnapshots.set(tracker.allSnapshots());
    co_return;
}

void AppModel::stopPerformanceSnapshotLoop() {
    if (m_performanceSnapshotTask)
        m_performanceSnapshotTask->cancel();
    m_performanceSnapshotTask.reset();
}

} // namespace pelicarte
