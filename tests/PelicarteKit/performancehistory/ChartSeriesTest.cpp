/*
 * Checks how snapshots become the lines of the trend chart. A build drops the snapshots before the
 * window and the hidden categories, then cuts each remaining line into segments wherever two
 * points lie too far apart. Advancing an existing series must give the same segments and ranges as
 * a new build, or refuse and leave the series as it was. The last tests cover the thinning of a
 * segment to a number of columns. Times are given as seconds from one fixed moment, so the gaps
 * and cut-offs can be worked out by hand.
 */
#include "PelicarteKit/performancehistory/views/ChartSeries.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace pelicarte;

namespace chart_series_test {

const QDateTime ten = QDateTime::fromString(QStringLiteral("2026-12-01T10:00:00Z"), Qt::ISODate);

// The counts differ from one another (1, 2, 3, 4, then starred, then 6), so a line that reads the
// wrong field shows up by its value. Started and completed stay absent, as the chart does not draw
// them.
PerformanceSnapshot at(qint64 seconds, qint64 starred = 0) {
    return {ten.addSecs(seconds), 1, 2, 3, 4, starred, 6, std::nullopt, std::nullopt};
}

// The number of points in each unbroken run of one category, in segment order: {3, 1} means three
// joined points, a gap, then one alone.
QList<qsizetype> runLengths(const ChartSeries& series, const QString& category) {
    QList<qsizetype> lengths;
    for (const ChartSegment& segment : series.segments)
        if (segment.category == category)
            lengths.append(segment.points.size());
    return lengths;
}

TEST(ChartSeries, AGapOfMoreThan150SecondsBreaksEveryLine) {
    // 10:00:00, 10:01:00, 10:03:30 (150 s later) and 10:06:01 (151 s later).
    const ChartSeries series = ChartSeries::build({at(0), at(60), at(210), at(361)},
                                                  TrendWindow::lastHour, {}, ten.addSecs(400));
    // Six categories with two runs each.
    ASSERT_EQ(series.segments.size(), 12);
    for (const QString category :
         {"Waiting for you", "In progress", "Broken", "Detached", "Starred", "Total"})
        EXPECT_EQ(runLengths(series, category), (QList<qsizetype>{3, 1})) << category.toStdString();
    EXPECT_EQ(series.segments.first().category, QStringLiteral("Waiting for you"));
    EXPECT_EQ(series.segments.last().points.first().timestamp(), ten.addSecs(361));
    // Segments are grouped by category, so 0 and 1 are "Waiting for you", 2 and 3 "In progress",
    // and 4 is the first run of "Broken".
    EXPECT_EQ(series.segments[4].points[0].value, 3) << "Broken reads its own count";
}

// A snapshot exactly at the cut-off stays and one a second older goes. The one 5 seconds after the
// given time stays too, so a clock set back loses nothing.
TEST(ChartSeries, TheWindowKeepsItsCutOffAndEverythingLater) {
    const QList<PerformanceSnapshot> snapshots{at(-86401), at(-86400), at(-3601), at(-3600), at(5)};
    const struct {
        TrendWindow window;
        qsizetype points;
    } cases[] = {{TrendWindow::lastHour, 2}, {TrendWindow::lastDay, 4}};
    for (const auto& c : cases) {
        const ChartSeries series = ChartSeries::build(snapshots, c.window, {}, ten);
        const QList<qsizetype> runs = runLengths(series, QStringLiteral("Total"));
        // Gaps split the points into runs, so the runs are added up. For the day they are 1
        // (-86400), 2 (-3601 and -3600) and 1 (5), which makes 4.
        EXPECT_EQ(std::accumulate(runs.cbegin(), runs.cend(), qsizetype(0)), c.points)
            << TrendWindows::rawValue(c.window).toStdString();
    }
    EXPECT_FALSE(ChartSeries::build({}, TrendWindow::lastDay, {}, ten).hasPoints());
}

// Five real labels are hidden, which leaves Starred; "Nonsense" matches no category and changes
// nothing.
TEST(ChartSeries, HiddenLabelsDropTheirLinesAndUnknownNamesDoNothing) {
    const QSet<QString> hidden{QStringLiteral("Nonsense"),    QStringLiteral("Waiting for you"),
                               QStringLiteral("In progress"), QStringLiteral("Broken"),
                               QStringLiteral("Detached"),    QStringLiteral("Total")};
    const ChartSeries series =
        ChartSeries::build({at(0, 7), at(60, 8)}, TrendWindow::lastHour, hidden, ten.addSecs(60));
    ASSERT_EQ(series.segments.size(), 1);
    EXPECT_EQ(series.segments[0].category, QStringLiteral("Starred"));
    EXPECT_EQ(series.points().size(), 2);
    EXPECT_EQ(series.points()[1].value, 8);
    // The span is the shown lines' only, in any order of the snapshots.
    const ChartSeries shuffled = ChartSeries::build({at(60, 8), at(0, 7), at(30, 9)},
                                                    TrendWindow::lastHour, hidden, ten.addSecs(60));
    EXPECT_EQ(shuffled.firstMs, ten.toMSecsSinceEpoch());
    EXPECT_EQ(shuffled.lastMs, ten.addSecs(60).toMSecsSinceEpoch());
    // The hidden lines hold counts from 1 to 6, so a lowest of 7 shows that they are left out of
    // the range.
    EXPECT_EQ(std::pair(shuffled.lowest, shuffled.highest), std::pair(qint64(7), qint64(9)));
}

// Moving a series on draws what a build of the later snapshots at the later time draws.
TEST(ChartSeries, MovingOnDrawsWhatABuildDraws) {
    // Two runs, 0 to 120 and 400 to 460. The first point holds the highest count of all, 9, so
    // once it leaves the window the highest has to be worked out again.
    const QList<PerformanceSnapshot> first{at(0, 9), at(60, 1), at(120, 5), at(400, 2), at(460, 3)};
    const struct {
        const char* name;
        QList<PerformanceSnapshot> later;
        qint64 seconds;
        QSet<QString> hidden;
    } cases[] = {
        {"one more a minute on", {at(520, 4)}, 3600 + 60, {}},
        {"past a gap", {at(700, 4), at(760, 8)}, 3600 + 60, {}},
        {"past the first run", {at(520, 0)}, 3600 + 401, {}},
        {"nothing new, the clock on", {}, 3600 + 121, {}},
        {"everything out", {}, 3600 + 461, {}},
        {"after all went out", {at(5000, 6)}, 5000, {}},
        {"some lines hidden",
         {at(700, 4)},
         3600 + 60,
         {QStringLiteral("Total"), QStringLiteral("Broken")}},
    };
    for (const auto& c : cases) {
        // At 3600 seconds the cut-off falls exactly on the first point, so the series starts with
        // all five. A case at 3600 + 401 then drops the whole first run and the point at 400, and
        // keeps 460.
        ChartSeries series =
            ChartSeries::build(first, TrendWindow::lastHour, c.hidden, ten.addSecs(3600));
        const quint64 revision = series.revision;
        const QDateTime now = ten.addSecs(c.seconds);
        // Takes just the later snapshots, with the cut-off in milliseconds; the points already
        // held are reused.
        ASSERT_TRUE(series.advance(
            c.later, TrendWindows::cutOff(TrendWindow::lastHour, now).toMSecsSinceEpoch(),
            c.hidden))
            << c.name;
        const ChartSeries built =
            ChartSeries::build(first + c.later, TrendWindow::lastHour, c.hidden, now);
        EXPECT_EQ(series.segments, built.segments) << c.name;
        EXPECT_EQ((std::array{series.firstMs, series.lastMs, series.lowest, series.highest}),
                  (std::array{built.firstMs, built.lastMs, built.lowest, built.highest}))
            << c.name;
        // Each case adds or drops at least one point, so the revision has to change for a chart to
        // notice.
        EXPECT_NE(series.revision, revision) << c.name;
    }
}

// The cut-off falls on the first point, so nothing leaves the window and an empty advance has
// nothing to change.
TEST(ChartSeries, MovingOnKeepsTheRevisionOfUnchangedLinesAndRefusesOutOfOrderTimes) {
    const QDateTime now = ten.addSecs(3600);
    const qint64 cutOff = TrendWindows::cutOff(TrendWindow::lastHour, now).toMSecsSinceEpoch();
    ChartSeries series = ChartSeries::build({at(0), at(60)}, TrendWindow::lastHour, {}, now);
    const ChartSeries before = series;
    ASSERT_TRUE(series.advance({}, cutOff, {}));
    EXPECT_EQ(series.revision, before.revision) << "nothing changed";
    EXPECT_FALSE(series.advance(QList{at(30)}, cutOff, {})) << "older than the last point";
    // This series already holds its points out of order, so it refuses even a snapshot newer than
    // all of them.
    ChartSeries shuffled = ChartSeries::build({at(60), at(0)}, TrendWindow::lastHour, {}, now);
    EXPECT_FALSE(shuffled.advance(QList{at(120)}, cutOff, {})) << "points out of order";
    // A refused advance must leave no trace, so that the caller can still build afresh.
    EXPECT_EQ(series.segments, before.segments);
    EXPECT_EQ(series.revision, before.revision);
}

TEST(ChartSegment, ManyPointsPerColumnKeepTheirExtremesAndTheSegmentsEnds) {
    ChartSegment segment{QStringLiteral("Total"), {}};
    for (qint64 second = 0; second < 1000; ++second)
        segment.points.append({second * 1000, second == 437 ? 90 : (second == 612 ? -5 : 10)});
    const QList<QPointF> drawn = segment.plotted(0, 999'000, 10);
    // Ten columns with a lowest and a highest point each make 20, and the two ends of the segment
    // make 22.
    EXPECT_LE(drawn.size(), 22);
    EXPECT_EQ(drawn.first(), QPointF(0, 10));
    EXPECT_EQ(drawn.last(), QPointF(999'000, 10));
    // One point in a thousand holds each extreme, so thinning by plain steps would most likely
    // lose them.
    EXPECT_TRUE(drawn.contains(QPointF(437'000, 90)));
    EXPECT_TRUE(drawn.contains(QPointF(612'000, -5)));
    EXPECT_TRUE(std::is_sorted(drawn.cbegin(), drawn.cend(),
                               [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    EXPECT_EQ(segment.plotted(0, 999'000, 1000).size(), 1000) << "few points stay as they are";
}

// A point on a column's first moment belongs to that column, not to the one before.
TEST(ChartSegment, AColumnStartsAtItsFirstMoment) {
    ChartSegment segment{QStringLiteral("Total"), {}};
    // The first column covers 0 to 3 and keeps its lowest (0) and highest (50 at 3). If 4 fell
    // into it as well, its 60 would push out the 50. The last column is flat, so its first point,
    // 7, stands for both extremes, and 10 is kept as the segment's end.
    for (qint64 time = 0; time <= 10; ++time)
        segment.points.append({time, time == 3 ? 50 : (time == 4 ? 60 : 0)});
    // Three columns over ten milliseconds start at 0, 4 (3.33 up) and 7 (6.67 up).
    EXPECT_EQ(segment.plotted(0, 10, 3),
              (QList<QPointF>{{0, 0}, {3, 50}, {4, 60}, {5, 0}, {7, 0}, {10, 0}}));
}

} // namespace chart_series_test
