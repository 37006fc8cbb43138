// Wires the performance snapshots to the features whose counts they record, and keeps the pass
// tests stand in for on the model.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/PerformanceSnapshots.h"
#include "PelicarteKit/model/SessionGroups.h"

namespace pelicarte {

std::unique_ptr<PerformanceSnapshots> AppModel::makePerformanceSnapshots() {
    return std::make_unique<PerformanceSnapshots>(
        PerformanceSnapshots::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .sessionWindows = m_sessionWindows.get(),
            .statusSampling = m_statusSampling.get(),
            .detachedConversations = m_detachedConversations.get(),
            .favorites = m_favorites.get(),
            .storageNotices = m_storageNotices.get(),
            .sessionsNeedingYou = [this] { return sessionGroups().sessionsNeedingYou(); },
            .inProgressSessions = [this] { return sessionGroups().inProgressSessions(); },
            .brokenConnectionSessions =
                [this] { return sessionGroups().brokenConnectionSessions(); },
            .totalLiveSessionCount = [this] { return sessionDirectory().totalLiveSessionCount(); },
            .log = [this]() -> DiagnosticLog& { return log(); },
            .clock = [this] { return m_dependencies.clock(); },
            .loopSleep =
                [this](std::chrono::nanoseconds duration, CancellationToken cancellation) {
                    return m_dependencies.loopSleep(duration, std::move(cancellation));
                }},
        PerformanceSnapshots::FollowUps{
            .takePerformanceSnapshot = [this] { return takePerformanceSnapshot(); }});
}

QCoro::Task<void> AppModel::takePerformanceSnapshot() {
    return performanceSnapshots().takePerformanceSnapshot();
}

} // namespace pelicarte
