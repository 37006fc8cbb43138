/*
 * Turns performance snapshots into the lines of a trend chart and thins those lines for drawing.
 * build keeps the snapshots inside the window, cuts them into runs at long gaps and fills one
 * segment per shown category and run. plotted then reduces a segment to what the given number of
 * columns can show. Snapshots are expected in time order, since gaps are measured between
 * neighbours.
 */
#include "PelicarteKit/performance/ChartSeries.h"

#include "PelicarteKit/performance/TrendCategory.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pelicarte {

ChartSeries ChartSeries::build(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                               const QSet<QString>& hidden, const QDateTime& now) {
    const qint64 cutOff = TrendWindows::cutOff(window, now).toMSecsSinceEpoch();
    std::vector<const PerformanceSnapshot*> kept;
    std::vector<qint64> times;
    kept.reserve(size_t(snapshots.size()));
    times.reserve(size_t(snapshots.size()));
    for (const PerformanceSnapshot& snapshot : snapshots) {
        const qint64 time = snapshot.timestamp.toMSecsSinceEpoch();
        if (time >= cutOff) {
            kept.push_back(&snapshot);
            times.push_back(time);
        }
    }
    // Every line breaks at the same snapshots: find the runs once.
    std::vector<size_t> runStarts{0};
    // Only a gap above the limit breaks: snapshots 150,000 ms apart stay joined, 150,001 ms apart
    // start a new run.
    for (size_t index = 1; index < kept.size(); ++index)
        if (times[index] - times[index - 1] > breakingGapMs)
            runStarts.push_back(index);
    ChartSeries series;
    if (kept.empty())
        return series;
    // An end marker, so that run r spans runStarts[r] to runStarts[r + 1], the last run included.
    runStarts.push_back(kept.size());
    std::vector<const TrendCategory*> shown;
    // Must outlive shown, which points into it.
    const QList<TrendCategory> categories = TrendCategory::all({});
    for (const TrendCategory& category : categories)
        if (!hidden.contains(category.label))
            shown.push_back(&category);
    // One walk over each run's snapshots fills every shown line of it: the snapshots are read
    // once, not once per line.
    for (const TrendCategory* category : shown)
        for (size_t run = 0; run + 1 < runStarts.size(); ++run)
            series.segments.append({category->label, QList<ChartPoint>(qsizetype(
                                                         runStarts[run + 1] - runStarts[run]))});
    const qsizetype runs = qsizetype(runStarts.size()) - 1;
    std::vector<ChartPoint*> lines(shown.size());
    const auto [first, last] = std::minmax_element(times.cbegin(), times.cend());
    series.firstMs = *first;
    series.lastMs = *last;
    series.lowest = std::numeric_limits<qint64>::max();
    series.highest = std::numeric_limits<qint64>::min();
    for (qsizetype run = 0; run < runs; ++run) {
        // Segments lie category by category, so with 3 runs the third category's second run is at
        // 2 * 3 + 1 = 7. The pointers stay good because nothing is appended to segments any more.
        for (size_t line = 0; line < shown.size(); ++line)
            lines[line] = series.segments[qsizetype(line) * runs + run].points.data();
        for (size_t index = runStarts[size_t(run)]; index < runStarts[size_t(run) + 1]; ++index)
            for (size_t line = 0; line < shown.size(); ++line) {
                const qint64 value = kept[index]->*shown[line]->path;
                *lines[line]++ = {times[index], value};
                series.lowest = std::min(series.lowest, value);
                series.highest = std::max(series.highest, value);
            }
    }
    return series;
}

bool ChartSeries::sameSnapshotsFrom(const QList<PerformanceSnapshot>& snapshots, qint64 cutOffMs,
                                    qint64 otherCutOffMs) {
    // The lower bound counts and the upper does not, matching build: with cut-offs 1000 and 2000,
    // a snapshot at 1000 is in one window only, one at 2000 in both.
    const qint64 from = std::min(cutOffMs, otherCutOffMs);
    const qint64 to = std::max(cutOffMs, otherCutOffMs);
    return from == to || std::none_of(snapshots.cbegin(), snapshots.cend(), [&](const auto& each) {
               const qint64 time = each.timestamp.toMSecsSinceEpoch();
               return time >= from && time < to;
           });
}

QList<ChartPoint> ChartSeries::points() const {
    QList<ChartPoint> all;
    for (const ChartSegment& segment : segments)
        all.append(segment.points);
    return all;
}

QList<QPointF> ChartSegment::plotted(qint64 startMs, qint64 spanMs, int columns) const {
    QList<QPointF> drawn;
    const auto toPoint = [](const ChartPoint& point) {
        return QPointF(qreal(point.timestampMs), qreal(point.value));
    };
    // With at most two points per column there is nothing to thin: 100 columns take up to 200
    // points as they are. The span check also keeps zero out of the divisions below.
    if (points.size() <= 2 * qMax(columns, 1) || spanMs <= 0) {
        drawn.reserve(points.size());
        for (const ChartPoint& point : points)
            drawn.append(toPoint(point));
        return drawn;
    }
    const auto columnOf = [&](const ChartPoint& point) {
        return std::clamp<qint64>((point.timestampMs - startMs) * columns / spanMs, 0, columns - 1);
    };
    // Where a column starts: the first time that falls in it. Comparing times against a column's
    // bounds spares a division per point.
    const auto columnStart = [&](qint64 column) {
        // Rounded up to agree with columnOf: for a span of 1000 from 0 in 300 columns, column 1
        // starts at 4, as 3 still falls in column 0.
        return startMs + (column * spanMs + columns - 1) / columns;
    };
    drawn.reserve(2 * columns + 2);
    qsizetype first = 0;
    while (first < points.size()) {
        const qint64 column = columnOf(points[first]);
        // The outer columns are open-ended because columnOf clamps into them; the point at the
        // very end of the span would otherwise land past the last column.
        const qint64 from = column == 0 ? std::numeric_limits<qint64>::min() : columnStart(column);
        const qint64 to =
            column == columns - 1 ? std::numeric_limits<qint64>::max() : columnStart(column + 1);
        const auto inColumn = [&](const ChartPoint& point) {
            return point.timestampMs >= from && point.timestampMs < to;
        };
        qsizetype last = first, lowest = first, highest = first;
        while (last + 1 < points.size() && inColumn(points[last + 1])) {
            ++last;
            if (points[last].value < points[lowest].value)
                lowest = last;
            if (points[last].value > points[highest].value)
                highest = last;
        }
        // The segment's own ends stay where they are; inside it a column is its extremes.
        const bool opens = first == 0;
        const bool closes = last + 1 == points.size();
        // Four candidates that may coincide: in an inner column with its lowest at index 13 and
        // its highest at 11 they are 11, 11, 13, 13, and two points are drawn. Sorting puts them
        // in time order and brings duplicates together for unique.
        qsizetype picked[] = {opens ? first : std::min(lowest, highest), std::min(lowest, highest),
                              std::max(lowest, highest), closes ? last : std::max(lowest, highest)};
        std::sort(std::begin(picked), std::end(picked));
        const qsizetype* const end = std::unique(std::begin(picked), std::end(picked));
        for (const qsizetype* index = picked; index != end; ++index)
            drawn.append(toPoint(points[*index]));
        first = last + 1;
    }
    return drawn;
}

} // namespace pelicarte
