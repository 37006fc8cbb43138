/*
 * Loads the stored history once at construction, then grows it one snapshot at a time and rewrites
 * the file after each. The session and server sets of the latest record stay in memory only, so
 * started and completed counts need an earlier record in the same run, even when history was
 * loaded. Queries read the list in memory and never the file.
 */
#include "PelicarteCore/services/PerformanceTracker.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelicarte {

PerformanceTracker::PerformanceTracker(QString storagePath)
    : m_storagePath(std::move(storagePath)) {
    populateInitialState(m_storagePath, m_snapshots, m_lastSnapshotTimestamp);
}

void PerformanceTracker::populateInitialState(const QString& path,
                                              QList<PerformanceSnapshot>& snapshots,
                                              std::optional<QDateTime>& lastSnapshotTimestamp) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself. Without this check a half-read file would fail to decode
    // and be moved aside as corrupt.
    if (file.error() != QFileDevice::NoError)
        return;
    // Closed before parsing, so the rename below does not act on a file still held open here.
    file.close();
    try {
        snapshots = json::list<PerformanceSnapshot>(json::array(json::parse(bytes), u"history"),
                                                    &PerformanceSnapshot::fromJson);
    } catch (const json::DecodeError&) {
        const QFileInfo info(path);
        // Colons are not allowed in file names on every platform: 12:30:05 becomes 12-30-05. For
        // history.json the new name starts with "history.corrupt-" and stays in the same folder.
        const QString stamp = json::isoDateText(QDateTime::currentDateTimeUtc())
                                  .replace(QLatin1Char(':'), QLatin1Char('-'));
        QFile::rename(path,
                      info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-") +
                                          stamp + QStringLiteral(".json")));
        snapshots.clear();
        return;
    }
    // last() must not be called on an empty list; an empty history leaves the timestamp unset.
    if (!snapshots.isEmpty())
        lastSnapshotTimestamp = snapshots.last().timestamp;
}

QList<PerformanceSnapshot> PerformanceTracker::snapshots(double withinSeconds,
                                                         const QDateTime& asOf) const {
    // Converted to whole milliseconds, so fractions of a second count: 1.5 moves the start back
    // 1500 ms.
    const QDateTime start = asOf.addMSecs(-qint64(withinSeconds * 1000));
    QList<PerformanceSnapshot> kept;
    for (const PerformanceSnapshot& snapshot : m_snapshots)
        if (snapshot.timestamp >= start)
            kept.append(snapshot);
    return kept;
}

namespace {

// The sessions of from that to lacks, on the servers listed in both.
qint64 missingFrom(const QSet<SessionIdentity>& from, const QSet<SessionIdentity>& to,
                   const QSet<QUuid>& fromServers, const QSet<QUuid>& toServers) {
    qint64 count = 0;
    // The bool adds 0 or 1. Requiring the server in both sets keeps a server that appears or drops
    // out from counting all its sessions as started or completed.
    for (const SessionIdentity& identity : from)
        count += !to.contains(identity) && fromServers.contains(identity.serverId) &&
                 toServers.contains(identity.serverId);
    return count;
}

} // namespace

void PerformanceTracker::recordSnapshot(qint64 waitingForYou, qint64 inProgress, qint64 broken,
                                        qint64 detached, qint64 starred,
                                        const QSet<SessionIdentity>& liveSessionKeys,
                                        const QSet<QUuid>& listedServerIds, const QDateTime& now) {
    // A gap of more than one missed tick says nothing about what started or ended in between.
    constexpr qint64 comparableGapMs = 90'000;
    PerformanceSnapshot snapshot{.timestamp = now,
                                 .waitingForYou = waitingForYou,
                                 .inProgress = inProgress,
                                 .broken = broken,
                                 .detached = detached,
                                 .starred = starred,
                                 .totalSessions = liveSessionKeys.size(),
                                 .started = std::nullopt,
                                 .completed = std::nullopt};
    // The timestamp may come from the file, so the server set is what proves an earlier record in
    // this run. A gap of exactly 90,000 ms is still compared; at 90,001 both counts stay absent,
    // which differs from zero.
    if (m_lastListedServerIds && m_lastSnapshotTimestamp &&
        m_lastSnapshotTimestamp->msecsTo(now) <= comparableGapMs) {
        // With A and B before and B and C now, all on one server listed both times, started is 1
        // (C) and completed, with the arguments swapped, is 1 (A).
        snapshot.started = missingFrom(liveSessionKeys, m_lastSessionKeys, listedServerIds,
                                       *m_lastListedServerIds);
        snapshot.completed = missingFrom(m_lastSessionKeys, liveSessionKeys, *m_lastListedServerIds,
                                         listedServerIds);
    }
    m_snapshots.append(snapshot);
    // Drops from the front, where the oldest are: 10,081 entries lose one.
    if (m_snapshots.size() > maxRetainedSnapshots)
        m_snapshots.remove(0, m_snapshots.size() - maxRetainedSnapshots);
    // Replaced only after the comparison above, which needs the previous sets.
    m_lastSessionKeys = liveSessionKeys;
    m_lastListedServerIds = listedServerIds;
    m_lastSnapshotTimestamp = now;
    saveToDisk();
}

void PerformanceTracker::saveToDisk() const {
    try {
        QDir().mkpath(QFileInfo(m_storagePath).absolutePath());
        AtomicJSONFile::writeBytes(
            json::compactBytes(json::arrayOf(m_snapshots, &PerformanceSnapshot::toJson)),
            m_storagePath);
    } catch (const std::exception&) {
        // The history is a convenience: a failed save costs at most the newest snapshots.
    }
}

} // namespace pelicarte
