#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteKit/performance/TrendWindow.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QTimeZone>

namespace pelicarte {

// One plotted count. Points and segments are told apart by their position in the series, which
// is rebuilt at every drawing.
struct ChartPoint {
    qint64 timestampMs = 0;
    qint64 value = 0;

    QDateTime timestamp() const {
        return QDateTime::fromMSecsSinceEpoch(timestampMs, QTimeZone::utc());
    }

    bool operator==(const ChartPoint&) const = default;
};

// One unbroken run of one category's points; never empty.
struct ChartSegment {
    QString category;
    QList<ChartPoint> points;

    // The points to draw across the given number of pixel columns of the time span: in each
    // column only its lowest and highest point, in time order, so that a line of many points per
    // column keeps its peaks; the segment's first and last points always stay.
    QList<QPointF> plotted(qint64 startMs, qint64 spanMs, int columns) const;

    bool operator==(const ChartSegment&) const = default;
};

// The lines of the trend chart: the visible categories in their order, each one's segments in
// time order.
struct ChartSeries {
    QList<ChartSegment> segments;
    // What the lines span, when there are any: the first and last times of their points and
    // their lowest and highest counts.
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    qint64 lowest = 0;
    qint64 highest = 0;

    // A gap of more than this between two snapshots breaks every line: one missed snapshot
    // does not, two do.
    static constexpr qint64 breakingGapMs = 150'000;

    // From the snapshots of the window before now, for the categories not hidden.
    static ChartSeries build(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                             const QSet<QString>& hidden, const QDateTime& now);
    // Whether a window starting at either cut-off holds the same snapshots: none lies between.
    static bool sameSnapshotsFrom(const QList<PerformanceSnapshot>& snapshots, qint64 cutOffMs,
                                  qint64 otherCutOffMs);
    QList<ChartPoint> points() const;
    bool hasPoints() const { return !segments.isEmpty(); }

    bool operator==(const ChartSeries&) const = default;
};

} // namespace pelicarte
