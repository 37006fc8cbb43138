/*
 * Turns performance snapshots into the lines of the trend chart and thins them for drawing. The
 * segments lie in one flat list, line after line, and every line has the same number of runs over
 * the same times, so run r of line l is at l * runs + r; the functions here rely on that layout. A
 * full build reads all snapshots, while advance edits the existing lines in place and refuses
 * input it cannot append in time order. Thinning happens later and per segment, and leaves the
 * stored points alone.
 */
#include "PelicarteKit/performancehistory/views/ChartSeries.h"

#include "PelicarteKit/performancehistory/views/TrendCategory.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace pelicarte {

namespace {

// The first number given out is 1, so 0 is left to a default series, such as a build without any
// snapshot in its window returns. The counter is atomic, so builds on different threads still get
// different numbers.
quint64 nextRevision() {
    static std::atomic<quint64> last{0};
    return ++last;
}

// Hiding goes by label. The order of this list decides which line is which in the flat segment
// list, so build and advance both take it from here.
QList<TrendCategory> shownCategories(const QSet<QString>& hidden) {
    QList<TrendCategory> shown = TrendCategory::all({});
    shown.removeIf([&](const TrendCategory& category) { return hidden.contains(category.label); });
    return shown;
}

// Takes the points before the cut-off off the front of every line, whose points are in time
// order; every line has as many runs, over the same times. The lowest and highest counts that
// went, when any point did.
std::optional<std::pair<qint64, qint64>> dropBefore(QList<ChartSegment>& segments, qsizetype lines,
                                                    qint64 cutOffMs) {
    // The first line stands for all of them when looking for the cut. With a cut-off of 300 and
    // runs at {100, 200} and {290, 310}, the first run goes whole (goneRuns 1) and the second
    // loses one point (gonePoints 1). The number of lines must not be 0.
    const qsizetype runs = segments.size() / lines;
    qsizetype goneRuns = 0;
    qsizetype gonePoints = 0;
    for (; goneRuns < runs; ++goneRuns) {
        const QList<ChartPoint>& points = std::as_const(segments)[goneRuns].points;
        gonePoints = std::partition_point(
                         points.cbegin(), points.cend(),
                         [=](const ChartPoint& point) { return point.timestampMs < cutOffMs; }) -
                     points.cbegin();
        if (gonePoints < points.size())
            break;
    }
    if (goneRuns == 0 && gonePoints == 0)
        return std::nullopt;
    std::pair gone{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    const auto note = [&gone](const ChartPoint& point) {
        gone = {std::min(gone.first, point.value), std::max(gone.second, point.value)};
    };
    // Goes from the last line back: removing whole runs shifts what comes after them, and the
    // lines still to be handled lie before.
    for (qsizetype line = lines - 1; line >= 0; --line) {
        if (goneRuns < runs) {
            QList<ChartPoint>& points = segments[line * runs + goneRuns].points;
            std::for_each(points.cbegin(), points.cbegin() + gonePoints, note);
            points.remove(0, gonePoints);
        }
        for (qsizetype run = 0; run < goneRuns; ++run)
            std::for_each(segments.at(line * runs + run).points.cbegin(),
                          segments.at(line * runs + run).points.cend(), note);
        segments.remove(line * runs, goneRuns);
    }
    return gone;
}

// The lowest and highest counts once the `gone` ones went: an extreme stays while a point still
// holds it, so the points are read again in full only when its last one went.
void keepExtremes(ChartSeries& series, std::pair<qint64, qint64> gone) {
    const auto holds = [&series](qint64 value) {
        return std::any_of(
            series.segments.cbegin(), series.segments.cend(), [=](const ChartSegment& segment) {
                return std::any_of(segment.points.cbegin(), segment.points.cend(),
                                   [=](const ChartPoint& point) { return point.value == value; });
            });
    };
    // If the points that went had counts from 2 to 5 and the extremes are 0 and 7, neither can
    // have changed and nothing is searched. If a 0 went, the remaining points are searched for
    // another 0, and only without one is everything read again.
    if ((gone.first > series.lowest || holds(series.lowest)) &&
        (gone.second < series.highest || holds(series.highest)))
        return;
    series.lowest = std::numeric_limits<qint64>::max();
    series.highest = std::numeric_limits<qint64>::min();
    for (const ChartSegment& segment : series.segments)
        for (const ChartPoint& point : segment.points) {
            series.lowest = std::min(series.lowest, point.value);
            series.highest = std::max(series.highest, point.value);
        }
}

// The times spanned by lines whose points are in time order; all zero without points.
void spanOrderedTimes(ChartSeries& series) {
    if (!series.hasPoints()) {
        series.firstMs = series.lastMs = series.lowest = series.highest = 0;
        return;
    }
    // The first segment opens the first line and the last one closes the last line; as all lines
    // share their times, these two give the span of the whole series. It needs segments that are
    // never empty.
    series.firstMs = series.segments.constFirst().points.constFirst().timestampMs;
    series.lastMs = series.segments.constLast().points.constLast().timestampMs;
}

} // namespace

ChartSeries ChartSeries::build(const QList<PerformanceSnapshot>& snapshots, TrendWindow window,
                               const QSet<QString>& hidden, const QDateTime& now) {
    // A snapshot exactly at the cut-off is kept, which matches advance, where only earlier ones
    // are dropped.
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
    // Snapshots at 0, 60, 180 and 360 s have gaps of 60, 120 and 180 s, so only the last one
    // breaks the line and the starts are {0, 3}. The total added below as an end mark makes them
    // {0, 3, 4}: two runs, of three points and one.
    for (size_t index = 1; index < kept.size(); ++index)
        if (times[index] - times[index - 1] > breakingGapMs)
            runStarts.push_back(index);
    ChartSeries series;
    if (kept.empty())
        return series;
    runStarts.push_back(kept.size());
    const QList<TrendCategory> shown = shownCategories(hidden);
    // One walk over each run's snapshots fills every shown line of it: the snapshots are read
    // once, not once per line.
    for (const TrendCategory& category : shown)
        for (size_t run = 0; run + 1 < runStarts.size(); ++run)
            series.segments.append({category.label, QList<ChartPoint>(qsizetype(runStarts[run + 1] -
                                                                                runStarts[run]))});
    const qsizetype runs = qsizetype(runStarts.size()) - 1;
    series.revision = nextRevision();
    std::vector<ChartPoint*> lines(size_t(shown.size()));
    // Searched for rather than taken from the ends, because a build does not require its snapshots
    // to be in time order; advance does.
    const auto [first, last] = std::minmax_element(times.cbegin(), times.cend());
    series.firstMs = *first;
    series.lastMs = *last;
    series.lowest = std::numeric_limits<qint64>::max();
    series.highest = std::numeric_limits<qint64>::min();
    for (qsizetype run = 0; run < runs; ++run) {
        // Each run of each line has its own buffer, so the write positions are fetched anew for
        // every run. The buffers already have their full size and are filled in place.
        for (size_t line = 0; line < lines.size(); ++line)
            lines[line] = series.segments[qsizetype(line) * runs + run].points.data();
        for (size_t index = runStarts[size_t(run)]; index < runStarts[size_t(run) + 1]; ++index)
            for (size_t line = 0; line < lines.size(); ++line) {
                const qint64 value = kept[index]->*shown[qsizetype(line)].path;
                *lines[line]++ = {times[index], value};
                series.lowest = std::min(series.lowest, value);
                series.highest = std::max(series.highest, value);
            }
    }
    return series;
}

bool ChartSeries::advance(std::span<const PerformanceSnapshot> later, qint64 cutOffMs,
                          const QSet<QString>& hidden) {
    // Lines are matched by position and not by label, so the caller has to pass the same hidden
    // set the series was built with. Every check that can return false comes before the first
    // change to the segments.
    const QList<TrendCategory> shown = shownCategories(hidden);
    const qsizetype lines = shown.size();
    if (lines == 0 || segments.size() % lines != 0)
        return false;
    // Every line has the first line's times.
    qint64 previous = std::numeric_limits<qint64>::min();
    for (qsizetype run = 0; run < segments.size() / lines; ++run)
        for (const ChartPoint& point : segments.at(run).points) {
            // Equal times are allowed. The last time seen carries over to the later snapshots,
            // none of which may lie before the end of the existing line.
            if (point.timestampMs < previous)
                return false;
            previous = point.timestampMs;
        }
    std::vector<std::pair<qint64, const PerformanceSnapshot*>> added;
    for (const PerformanceSnapshot& snapshot : later) {
        const qint64 time = snapshot.timestamp.toMSecsSinceEpoch();
        // Skipped before the order check, so an old snapshot outside the window does not force a
        // new build.
        if (time < cutOffMs)
            continue;
        if (time < previous)
            return false;
        added.emplace_back(time, &snapshot);
        previous = time;
    }
    const std::optional<std::pair<qint64, qint64>> gone = dropBefore(segments, lines, cutOffMs);
    // The lines are the same as before, so they keep their revision.
    if (!gone && added.empty())
        return true;
    if (gone)
        keepExtremes(*this, *gone);
    // Starts the extremes afresh when no point is left or there was none: a leftover 0 would
    // otherwise remain the lowest count even if the first new value is 5.
    if (!hasPoints()) {
        lowest = std::numeric_limits<qint64>::max();
        highest = std::numeric_limits<qint64>::min();
    }
    qsizetype runs = segments.size() / lines;
    for (const auto& [time, snapshot] : added) {
        // The test for no runs comes first, as there is then no last point to measure the gap
        // from.
        const bool opens =
            runs == 0 || time - segments[runs - 1].points.constLast().timestampMs > breakingGapMs;
        // From the last line back, so that a new run's place in the lines before stays put.
        for (qsizetype line = lines - 1; line >= 0; --line) {
            const ChartPoint point{time, snapshot->*shown[line].path};
            lowest = std::min(lowest, point.value);
            highest = std::max(highest, point.value);
            // With 2 lines of 3 runs, a new run goes in at 6 and then at 3, which leaves 8
            // segments, 4 to a line. The run count may grow only after all lines have theirs,
            // since both positions are worked out from the old one.
            if (opens)
                segments.insert((line + 1) * runs, {shown[line].label, {point}});
            else
                segments[(line + 1) * runs - 1].points.append(point);
        }
        runs += opens ? 1 : 0;
    }
    spanOrderedTimes(*this);
    revision = nextRevision();
    return true;
}

QList<ChartPoint> ChartSeries::points() const {
    QList<ChartPoint> all;
    for (const ChartSegment& segment : segments)
        all.append(segment.points);
    // The points come line after line, so with several categories the times start over at each
    // one.
    return all;
}

QList<QPointF> ChartSegment::plotted(qint64 startMs, qint64 spanMs, int columns) const {
    QList<QPointF> drawn;
    const auto toPoint = [](const ChartPoint& point) {
        return QPointF(qreal(point.timestampMs), qreal(point.value));
    };
    // Thinning keeps up to two points per column besides the segment's ends, so a segment no
    // longer than that is drawn whole. So is one with a span of zero or less, by which columnOf
    // could not divide.
    if (points.size() <= 2 * qMax(columns, 1) || spanMs <= 0) {
        drawn.reserve(points.size());
        for (const ChartPoint& point : points)
            drawn.append(toPoint(point));
        return drawn;
    }
    const auto columnOf = [&](const ChartPoint& point) {
        // Times outside the span fall into the first or last column instead of being dropped.
        return std::clamp<qint64>((point.timestampMs - startMs) * columns / spanMs, 0, columns - 1);
    };
    // Where a column starts: the first time that falls in it. Comparing times against a column's
    // bounds spares a division per point.
    const auto columnStart = [&](qint64 column) {
        // Rounds up, to agree with the rounding down in columnOf. With a start of 0, a span of
        // 1000 and 3 columns, column 1 starts at 1002 / 3 = 334: 334 * 3 / 1000 is 1, while 333 *
        // 3 / 1000 is still 0.
        return startMs + (column * spanMs + columns - 1) / columns;
    };
    drawn.reserve(2 * columns + 2);
    qsizetype first = 0;
    while (first < points.size()) {
        const qint64 column = columnOf(points[first]);
        // The outer columns are open-ended, in line with the clamping in columnOf.
        const qint64 from = column == 0 ? std::numeric_limits<qint64>::min() : columnStart(column);
        const qint64 to =
            column == columns - 1 ? std::numeric_limits<qint64>::max() : columnStart(column + 1);
        const auto inColumn = [&](const ChartPoint& point) {
            return point.timestampMs >= from && point.timestampMs < to;
        };
        // The column's first point is taken without a test, so every round moves on by at least
        // one point. Of equal counts the earliest is kept.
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
        // Indexes are sorted to restore time order, and repeats are dropped. An inner column with
        // its lowest at 8 and its highest at 5 gives {5, 5, 8, 8} and draws 5 and 8; an opening
        // column with its lowest at 3 and its highest at 1 gives {0, 1, 3, 3} and draws 0, 1 and
        // 3.
        qsizetype picked[] = {opens ? first : std::min(lowest, highest), std::min(lowest, highest),
                              std::max(lowest, highest), closes ? last : std::max(lowest, highest)};
        std::sort(std::begin(picked), std::end(picked));
        const qsizetype* const end = std::unique(std::begin(picked), std::end(picked));
        for (const qsizetype* index = picked; index != end; ++index)
            drawn.append(toPoint(points[*index]));
        // Continues at the next point rather than the next column, so columns without points cost
        // nothing.
        first = last + 1;
    }
    return drawn;
}

} // namespace pelicarte
