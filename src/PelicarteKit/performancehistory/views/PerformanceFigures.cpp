/*
 * Turns the snapshot list and a given time into comparison texts and started and ended sums,
 * without keeping state or reading a clock. hourAgoBaseline returns the first match and so needs
 * the list oldest first, while startedEndedTotals tests each snapshot and works in any order.
 */
#include "PelicarteKit/performancehistory/views/PerformanceFigures.h"

#include <algorithm>

namespace pelicarte::PerformanceFigures {

namespace {

constexpr qint64 comparisonWindowSeconds = 3600;
// Below this the baseline is the first snapshot of this run rather than one an hour old.
constexpr qint64 nearlyAnHourSeconds = 3300;

// 3300 seconds or more reads as an hour. Below that whole minutes are shown: 750 seconds gives
// 12m, and 30 seconds, or a baseline later than now, gives 1m.
QString comparisonPeriod(qint64 elapsedSeconds) {
    if (elapsedSeconds >= nearlyAnHourSeconds)
        return QStringLiteral("since an hour ago");
    const qint64 minutes = std::max<qint64>(elapsedSeconds / 60, 1);
    return QStringLiteral("since you opened the app (%1m)").arg(minutes);
}

} // namespace

const PerformanceSnapshot* hourAgoBaseline(const QList<PerformanceSnapshot>& snapshots,
                                           const QDateTime& now) {
    const qint64 windowStart = now.addSecs(-comparisonWindowSeconds).toMSecsSinceEpoch();
    // A snapshot exactly an hour old still counts. The returned pointer refers to an element of
    // the caller's list, so that list must outlive it unchanged.
    for (const PerformanceSnapshot& snapshot : snapshots)
        if (snapshot.timestamp.toMSecsSinceEpoch() >= windowStart)
            return &snapshot;
    return nullptr;
}

std::optional<QString> compareToHourAgo(const PerformanceSnapshot* baseline, qint64 currentValue,
                                        qint64 PerformanceSnapshot::*picker, const QDateTime& now) {
    if (!baseline)
        return std::nullopt;
    const qint64 elapsedSeconds = baseline->timestamp.msecsTo(now) / 1000;
    // `->*` binds tighter than the minus, so this subtracts the baseline's picked count.
    const qint64 delta = currentValue - baseline->*picker;
    if (delta == 0)
        return QStringLiteral("unchanged ") + comparisonPeriod(elapsedSeconds);
    // QString::number writes the minus itself, so only a rise needs a sign: 9 against 5 gives
    // "+4", 5 against 9 gives "-4".
    return (delta > 0 ? QStringLiteral("+") : QString()) + QString::number(delta) +
           QLatin1Char(' ') + comparisonPeriod(elapsedSeconds);
}

std::optional<QString> compareToHourAgo(const QList<PerformanceSnapshot>& snapshots,
                                        qint64 currentValue, qint64 PerformanceSnapshot::*picker,
                                        const QDateTime& now) {
    return compareToHourAgo(hourAgoBaseline(snapshots, now), currentValue, picker, now);
}

StartedEndedTotals startedEndedTotals(const QList<PerformanceSnapshot>& snapshots,
                                      TrendWindow window, const QDateTime& now) {
    const qint64 cutOff = TrendWindows::cutOff(window, now).toMSecsSinceEpoch();
    StartedEndedTotals totals;
    for (const PerformanceSnapshot& snapshot : snapshots) {
        if (snapshot.timestamp.toMSecsSinceEpoch() < cutOff)
            continue;
        // A snapshot without a started or completed count adds nothing to that sum.
        totals.started += snapshot.started.value_or(0);
        totals.ended += snapshot.completed.value_or(0);
    }
    return totals;
}

} // namespace pelicarte::PerformanceFigures
