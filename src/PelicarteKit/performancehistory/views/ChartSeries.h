#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <span>

namespace pelicarte {

// One plotted count. Points and segments are told apart by their position in the series.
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
    // Sets these lines apart from every other build and every change of a series: the same
    // revision draws the same lines.
    quint64 revision = 0;

    // A gap of more than this between two snapshots breaks every line: one missed snapshot
    // does not, two do.
    static constexpr qint64 breakingGapMs = 150'000;

    // From the snapshots of the window before now, for the categories not hidden.
    static ChartSeries build(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                             const QSet<QString>& hidden, const QDateTime& now);
    // Moves the lines on to a later cut-off and the snapshots recorded after those they were built
    // from, as a build would draw them: the points before the cut-off leave the front of every
    // line and the later snapshots join its end. False, and nothing changed, where the points or
    // the later snapshots are out of time order or no category is shown: build again.
    bool advance(std::span<const PerformanceSnapshot> later, qint64 cutOffMs,
                 const QSet<QString>& hidden);
    QList<ChartPoint> points() const;
    bool hasPoints() const { return !segments.isEmpty(); }
};

} // namespace pelicarte
