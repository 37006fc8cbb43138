#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QList>
#include <QString>

#include <optional>

// The numbers of the performance page that come from the snapshot history and the clock.
namespace pelicarte::PerformanceFigures {

// The oldest snapshot of the last hour, scanning from the oldest; null when there is none.
const PerformanceSnapshot* hourAgoBaseline(const QList<PerformanceSnapshot>& snapshots,
                                           const QDateTime& now);
// The line under a live count that compares it with the baseline, such as "+4 since you opened
// the app (12m)"; nothing without a baseline.
std::optional<QString> compareToHourAgo(const PerformanceSnapshot* baseline, qint64 currentValue,
                                        qint64 PerformanceSnapshot::*picker, const QDateTime& now);
// The same, finding the baseline in the snapshots.
std::optional<QString> compareToHourAgo(const QList<PerformanceSnapshot>& snapshots,
                                        qint64 currentValue, qint64 PerformanceSnapshot::*picker,
                                        const QDateTime& now);

struct StartedEndedTotals {
    qint64 started = 0;
    qint64 ended = 0;
};
// The started and completed counts that the window's snapshots carry, summed.
StartedEndedTotals startedEndedTotals(const QList<PerformanceSnapshot>& snapshots,
                                      TrendWindow window, const QDateTime& now);

} // namespace pelicarte::PerformanceFigures
