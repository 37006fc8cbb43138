#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The session-count history behind the performance window, kept in one JSON file (an array of
// snapshots, oldest first). Creating a tracker reads the file at once.
class PerformanceTracker {
public:
    static constexpr double snapshotIntervalSeconds = 60;
    static constexpr qsizetype maxRetainedSnapshots = 10080;

    explicit PerformanceTracker(QString storagePath);

    QList<PerformanceSnapshot> allSnapshots() const { return m_snapshots; }
    const std::optional<QDateTime>& lastSnapshotTimestamp() const {
        return m_lastSnapshotTimestamp;
    }
    const QString& storagePath() const { return m_storagePath; }

    // Reads the file into snapshots and the last snapshot's time. A missing or unreadable file
    // leaves both empty; one that does not decode is moved aside as
    // "<stem>.corrupt-<UTC time with - for :>.json" (a failed move is ignored).
    static void populateInitialState(const QString& path, QList<PerformanceSnapshot>& snapshots,
                                     std::optional<QDateTime>& lastSnapshotTimestamp);

private:
    QList<PerformanceSnapshot> m_snapshots;
    std::optional<QDateTime> m_lastSnapshotTimestamp;
    QString m_storagePath;
};

} // namespace pelicarte
