#pragma once

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace pelicarte {

// The session counts of one moment, as the performance history keeps them.
struct PerformanceSnapshot {
    QDateTime timestamp;
    qint64 waitingForYou = 0;
    qint64 inProgress = 0;
    qint64 broken = 0;
    qint64 detached = 0;
    qint64 starred = 0;
    qint64 totalSessions = 0;
    // Both present or both absent: absent when they could not be inferred.
    std::optional<qint64> started;
    std::optional<qint64> completed;

    // Identifies a snapshot; two snapshots of one moment share it.
    const QDateTime& id() const { return timestamp; }
    bool operator==(const PerformanceSnapshot&) const = default;

    // Whole seconds in UTC; the counts required as integers, "started" and "completed" absent
    // when missing or null. Throws json::DecodeError.
    static PerformanceSnapshot fromJson(const QJsonObject& object);
    // The same fields; "started" and "completed" left out when absent.
    QJsonObject toJson() const;
};

} // namespace pelicarte
