/*
 * Checks the text that compares a live count with an earlier snapshot, and the sums of sessions
 * started and ended in a window. Both are worked out from a list of snapshots and a given time, so
 * no model or clock is needed. Snapshots are described by their age in seconds at one fixed
 * moment.
 */
#include "PelicarteKit/performancehistory/views/PerformanceFigures.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::PerformanceFigures;

namespace performance_figures_test {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// A negative age puts the snapshot in the future. The counts other than the total are zero, so a
// comparison that read one of them would stand out.
PerformanceSnapshot agedBy(qint64 seconds, qint64 total = 0,
                           std::optional<qint64> started = std::nullopt,
                           std::optional<qint64> completed = std::nullopt) {
    return {now.addSecs(-seconds), 0, 0, 0, 0, 0, total, started, completed};
}

std::optional<QString> totalLine(const QList<PerformanceSnapshot>& snapshots, qint64 current) {
    return compareToHourAgo(snapshots, current, &PerformanceSnapshot::totalSessions, now);
}

TEST(CompareToHourAgo, TheBaselineIsTheOldestSnapshotOfTheLastHour) {
    EXPECT_EQ(totalLine({}, 3), std::nullopt);
    EXPECT_EQ(totalLine({agedBy(3601), agedBy(7200)}, 3), std::nullopt) << "all over an hour old";
    EXPECT_EQ(totalLine({agedBy(3601), agedBy(0)}, 3), "+3 since you opened the app (1m)")
        << "right after the first new snapshot";
    // The baseline is the 5, giving 3 - 5 = -2. Taking the 9 would give -6, and the 1 would give
    // +2.
    EXPECT_EQ(totalLine({agedBy(3601, 9), agedBy(3600, 5), agedBy(60, 1)}, 3),
              "-2 since an hour ago")
        << "exactly an hour old qualifies";
    EXPECT_EQ(totalLine({agedBy(-120, 3)}, 3), "unchanged since you opened the app (1m)")
        << "a baseline in the future";
}

// The baseline total is zero, so the current count is itself the change. Ages are cut to whole
// minutes but shown as at least one: 59 and 119 both give 1m, 120 gives 2m. From 3300 seconds, 55
// minutes, the text says an hour.
TEST(CompareToHourAgo, ThePeriodFollowsTheBaselineAge) {
    const struct {
        qint64 age;
        qint64 current;
        const char* line;
    } cases[] = {
        {59, 2, "+2 since you opened the app (1m)"},
        {119, 2, "+2 since you opened the app (1m)"},
        {120, 2, "+2 since you opened the app (2m)"},
        {720, 4, "+4 since you opened the app (12m)"},
        {3299, 2, "+2 since you opened the app (54m)"},
        {3300, 2, "+2 since an hour ago"},
        {3540, 0, "unchanged since an hour ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(totalLine({agedBy(c.age)}, c.current), QString::fromUtf8(c.line)) << c.age;
    EXPECT_EQ(
        compareToHourAgo({{now, 0, 0, 5, 0, 0, 0, {}, {}}}, 3, &PerformanceSnapshot::broken, now),
        "-2 since you opened the app (1m)")
        << "the picker reads its own count";
}

TEST(StartedEndedTotals, SumThePresentCountsOfTheWindow) {
    const QList<PerformanceSnapshot> snapshots{agedBy(3601, 0, 50, 50), agedBy(3600, 0, 2, {}),
                                               agedBy(1800, 0, {}, 3), agedBy(0, 0, 1, 0)};
    // The snapshot aged 3601 is out. Started is 2 + 1 and ended 3 + 0, an absent count adding
    // nothing; the day adds 50 to both.
    const StartedEndedTotals hour = startedEndedTotals(snapshots, TrendWindow::lastHour, now);
    EXPECT_EQ(hour.started, 3);
    EXPECT_EQ(hour.ended, 3);
    const StartedEndedTotals day = startedEndedTotals(snapshots, TrendWindow::lastDay, now);
    EXPECT_EQ(day.started, 53);
    EXPECT_EQ(day.ended, 53);
    const StartedEndedTotals none = startedEndedTotals({}, TrendWindow::lastHour, now);
    EXPECT_EQ(none.started, 0);
    EXPECT_EQ(none.ended, 0);
}

} // namespace performance_figures_test
