#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/performancehistory/PerformanceHistoryReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/MemoryWatermarkSampler.h"
#include "PelicarteCore/model/PerformanceSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DetachedSessionCounting;
class DiagnosticLog;
class FavoritesReading;
class PerformanceTracker;
class SessionWindowsReading;
class SessionGroupsReading;
class Sleeping;
class StatusSamplingReading;
class StorageNoticesReading;
struct LiveSessionCounts;
class SavedServersReading;
class SessionDiscoveryReading;

// The minute-by-minute snapshots of session counts behind the performance window, the tracker
// that keeps them on file and the run's memory high-water mark sampled with each.
class PerformanceSnapshots : public QObject, public PerformanceHistoryReading {
    Q_OBJECT

public:
    // The published value is the model's child. The computed groups the counts are taken from are
    // asked for on each snapshot.
    struct Sources {
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const SessionWindowsReading& sessionWindows;
        const StatusSamplingReading& statusSampling;
        const DetachedSessionCounting& detachedConversations;
        const FavoritesReading& favorites;
        const StorageNoticesReading& storageNotices;
        const SessionGroupsReading& groups;
        DiagnosticLog& log;
        const Clock& clock;
        Sleeping& loopSleep;
    };

    explicit PerformanceSnapshots(Sources sources);
    ~PerformanceSnapshots() override;

    // The snapshots the performance window shows, oldest first.
    const Published<QList<PerformanceSnapshot>>& performanceSnapshots() const override {
        return m_performanceSnapshots;
    }
    // Samples the run's memory high-water mark from here on, kept in the defaults for the next
    // launch.
    void watchMemoryWatermark(QSettings& defaults, const QDateTime& runStartedAt,
                              const MemoryFootprintReading& footprint);

    // Publishes what earlier runs recorded, then snapshots at once and every minute after; a
    // new start replaces the running loop.
    void startPerformanceSnapshotLoop();
    void stopPerformanceSnapshotLoop();
    // Samples the memory high-water mark (unless storage is ephemeral) and records the session
    // counts of this moment in the performance history.
    QCoro::Task<void> takePerformanceSnapshot();
    LiveSessionCounts liveSessionCounts() const override;
    // Built on first use over the support folder's "performance-snapshots.json"; kept for the run.
    PerformanceTracker& performanceTracker();
    void setPerformanceTracker(std::unique_ptr<PerformanceTracker> tracker);

private:
    // Coroutines of their own, not capturing lambdas: a lambda is gone once it has suspended.
    static QCoro::Task<void> performanceSnapshotLoop(QPointer<PerformanceSnapshots> self,
                                                     CancellationToken cancellation);
    static QCoro::Task<void> publishEarlierPerformanceHistory(QPointer<PerformanceSnapshots> self);
    // Publishes the tracker's history as read on its own thread.
    QCoro::Task<void> publishPerformanceHistory();
    void sampleMemoryWatermark(const QDateTime& now);

    const Sources m_sources;
    Published<QList<PerformanceSnapshot>> m_performanceSnapshots{m_sources.model, {}};

    std::unique_ptr<MemoryWatermarkSampler> m_memoryWatermarkSampler;
    std::optional<TaskHandle> m_performanceSnapshotTask;
    // Shared with the tracker's own thread, where every record and read runs.
    std::shared_ptr<PerformanceTracker> m_performanceTracker;
};

} // namespace pelicarte
