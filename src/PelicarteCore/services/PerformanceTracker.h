#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteCore/model/SessionIdentity.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The session-count history behind the performance window, kept in one JSON file (an array of
// snapshots, oldest first). Creating a tracker reads the file at once. Not thread-safe: after
// creation its owner calls it from one thread only.
class PerformanceTracker {
public:
    static constexpr double snapshotIntervalSeconds = 60;
    static constexpr qsizetype maxRetainedSnapshots = 10080;

    explicit PerformanceTracker(QString storagePath);

    QList<PerformanceSnapshot> allSnapshots() const { return m_snapshots; }
    // Every snapshot at or after asOf minus the seconds, later ones included, in stored order.
    QList<PerformanceSnapshot> snapshots(double withinSeconds, const QDateTime& asOf) const;
    const std::optional<QDateTime>& lastSnapshotTimestamp() const {
        return m_lastSnapshotTimestamp;
    }
    const QString& storagePath() const { return m_storagePath; }

    // Appends a snapshot of now with the counts and the number of live sessions; started and
    // completed compare the live sessions with the previous record of this run when that one is
    // at most 90 s old, on the servers listed at both (a server not yet listed has started
    // nothing). Keeps the newest maxRetainedSnapshots and saves.
    void recordSnapshot(qint64 waitingForYou, qint64 inProgress, qint64 broken, qint64 detached,
                        qint64 starred, const QSet<SessionIdentity>& liveSessionKeys,
                        const QSet<QUuid>& listedServerIds, const QDateTime& now);

    // Reads the file into snapshots and the last snapshot's time. A missing or unreadable file
    // leaves both empty; one that does not decode is moved aside as
    // "<stem>.corrupt-<UTC time with - for :>.json" (a failed move is ignored).
    static void populateInitialState(const QString& path, QList<PerformanceSnapshot>& snapshots,
                                     std::optional<QDateTime>& lastSnapshotTimestamp);

private:
    // Writes every retained snapshot compact and whole, creating the folder; a failure is dropped.
    void saveToDisk() const;

    QList<PerformanceSnapshot> m_snapshots;
    std::optional<QDateTime> m_lastSnapshotTimestamp;
    QSet<SessionIdentity> m_lastSessionKeys;
    // Absent until the first record of this run: the file keeps no sessions to compare with.
    std::optional<QSet<QUuid>> m_lastListedServerIds;
    QString m_storagePath;
};

} // namespace pelicarte
