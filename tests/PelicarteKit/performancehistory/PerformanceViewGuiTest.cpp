/*
 * Opens the performance page on a history written by the test and checks what it draws, stores and
 * tells assistive technology. A test records snapshots, opens the page, then moves the clock, adds
 * snapshots or sends clicks and keys, and reads the result from the page's own widgets. The page
 * asks the fixture's clock for the time, so moving that clock changes the window at the next
 * redraw. The last tests lay out the tiles on their own, without a model.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/performancehistory/views/AdaptiveGridLayout.h"
#include "PelicarteKit/performancehistory/views/KpiGrid.h"
#include "PelicarteKit/performancehistory/views/KpiTile.h"
#include "PelicarteKit/performancehistory/views/PerformanceView.h"
#include "PelicarteKit/performancehistory/views/StartedEndedStrip.h"
#include "PelicarteKit/performancehistory/views/StartedEndedTile.h"
#include "PelicarteKit/performancehistory/views/TrendChart.h"
#include "PelicarteKit/performancehistory/views/TrendLegendEntry.h"
#include "PelicarteKit/performancehistory/views/TrendSection.h"
#include "PelicarteKit/performancehistory/views/TrendWindowPicker.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "support/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/RecordedPerformanceHistory.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace pelicarte;
namespace pt = pelicarte::testing;

namespace performance_view_gui_test {

const QString allHiddenText =
    QStringLiteral("All categories are hidden. Click a category below to show it again.");
const QString noDataText =
    QStringLiteral("No data collected for this window yet. Keep the app open and the trend will "
                   "start filling in within a minute.");

// Holds one model, one recorded history and the page now open. A test may record before or after
// it opens the page, and may open a second page on the same history and defaults.
class PerformanceViewRig : public ::testing::Test {
protected:
    // The history is built from the model's snapshots, so the model has to be made first; this is
    // why the member is optional and filled here.
    PerformanceViewRig() {
        fixture.make();
        recorded.emplace(fixture.performanceSnapshots());
    }

    // Replaces the page of an earlier call, so references into that page, such as one from
    // entry(), must not be used afterwards.
    PerformanceView& open() {
        view = std::make_unique<PerformanceView>(
            PerformanceView::Sources{.history = *recorded,
                                     .defaults = fixture.standardDefaults().get(),
                                     .defaultsAsking = fixture.standardDefaults().get(),
                                     .groupInputs = SessionGroupInputs::of(fixture)},
            fixture.nowClock);
        view->resize(900, 1100);
        view->show();
        // A function that returns a value cannot use the ASSERT macros, so a failed wait is noted
        // and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Widgets report keyboard focus just while their window is active, which the focus checks
        // and key presses depend on.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }
    // One snapshot a minute for the minutes before now; Starred far above the rest.
    void record(qint64 firstMinuteAgo, qint64 lastMinuteAgo) {
        // Starts from the history so far, so repeated calls add to it. Record older minutes first
        // to keep the list in time order.
        QList<PerformanceSnapshot> snapshots = recorded->history().get();
        // Runs from the oldest minute to the newest, both included: 59 to 0 gives 60 snapshots. A
        // session is started in minutes divisible by 7, which are 9 of those (0, 7, up to 56).
        for (qint64 minute = firstMinuteAgo; minute >= lastMinuteAgo; --minute)
            snapshots.append({fixture.now.addSecs(-60 * minute), 1 + minute % 3, 2 + minute % 2,
                              minute % 4 == 0, 1, 40 + minute % 5, 6, minute % 7 == 0 ? 1 : 0, 0});
        recorded->history().set(snapshots);
        // Lets a page that is already open handle the change before the test reads it.
        QApplication::processEvents();
    }
    // Looks in the page now open. An unknown label throws, which fails the test, since a reference
    // has no way to say "none".
    TrendLegendEntry& entry(const QString& label) const {
        for (TrendLegendEntry* each : view->trendSection().legend())
            if (each->label() == label)
                return *each;
        throw std::runtime_error("no legend entry");
    }
    // A gap splits a category into several lines, so each name is kept once, in drawing order.
    QStringList plottedCategories() const {
        QStringList names;
        for (const TrendLinesItem::Line& line : view->trendSection().chart().lines())
            if (!names.contains(line.category))
                names.append(line.category);
        return names;
    }
    // Reads the defaults as written, so a test sees that the hidden labels were stored and not
    // merely applied to the page.
    QString storedHidden() const {
        return fixture.writtenStandard()
            ->value(QLatin1String(PerformanceView::hiddenTrendSeriesKey))
            .toString();
    }
    void keep(const QString& name) const { pt::keepScreenshot(view->grab().toImage(), name); }

    pt::AppModelFixture fixture;
    // The page draws the history written here, with the model's live counts.
    std::optional<pt::RecordedPerformanceHistory> recorded;
    // Declared last and so destroyed first, while the history and the model behind the page still
    // exist.
    std::unique_ptr<PerformanceView> view;
};

TEST_F(PerformanceViewRig, WithoutSnapshotsThePageShowsItsFrameAndNoData) {
    open();
    EXPECT_EQ(view->windowTitle(), "Performance");
    EXPECT_EQ(view->trendSection().standInText(), noDataText);
    EXPECT_EQ(view->strip().startedTile().value(), 0);
    EXPECT_EQ(view->strip().endedTile().value(), 0);
    // With no snapshot there is no baseline, so the tile shows no comparison at all, not
    // "unchanged".
    EXPECT_EQ(view->kpiGrid().tile(KpiGrid::Kpi::totalSessions).comparison(), std::nullopt);
    EXPECT_EQ(plottedCategories().size(), 0);
    keep(QStringLiteral("performance-empty"));
    const auto audit = pt::auditAccessibility(*view);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(PerformanceViewRig, AnHourOfSnapshotsDrawsSixLinesAndTheTilesCompare) {
    record(59, 0);
    open();
    EXPECT_EQ(view->trendSection().standInText(), std::nullopt);
    EXPECT_EQ(plottedCategories(), (QStringList{"Waiting for you", "In progress", "Broken",
                                                "Detached", "Starred", "Total"}));
    // The oldest snapshot is 3540 seconds old, near enough to an hour for the text to say so. No
    // session is listed, so the change is 0 - 6.
    EXPECT_EQ(view->kpiGrid().tile(KpiGrid::Kpi::totalSessions).comparison(),
              "-6 since an hour ago")
        << "no live session against six 59 minutes ago";
    // One session was started in each minute divisible by 7 from 0 to 56.
    EXPECT_EQ(view->strip().startedTile().value(), 9);
    keep(QStringLiteral("performance-hour"));
}

// The live counts come from the session groups: a listing redraws the tiles without a snapshot.
TEST_F(PerformanceViewRig, ANewListingRedrawsTheLiveCounts) {
    open();
    TmuxSession one;
    one.name = QStringLiteral("one");
    TmuxSession two = one;
    two.name = QStringLiteral("two");
    pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                     {{QUuid::createUuid(), {one, two}}});
    // The redraw after a listing comes through the event loop, so it has to run before the tile is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(view->kpiGrid().tile(KpiGrid::Kpi::totalSessions).liveValue(), 2);
}

// A redraw refills the lines it keeps: the same points as the first plot, the same axes.
TEST_F(PerformanceViewRig, ARedrawKeepsEveryPointAndRange) {
    record(59, 0);
    open();
    // Copies the points at the time of the call, so the first result stays as it was while the
    // page redraws.
    const auto plotted = [this] {
        QList<QList<QPointF>> points;
        for (const TrendLinesItem::Line& line : view->trendSection().chart().lines())
            points.append(line.points);
        return points;
    };
    const QList<QList<QPointF>> first = plotted();
    const auto range = view->trendSection().chart().countRange();
    // Snapshots a minute apart leave no gap, so there is one line per category. Checking that they
    // hold points keeps the comparison below from passing on empty lines.
    ASSERT_EQ(first.size(), 6);
    ASSERT_FALSE(first.front().isEmpty());
    view->redraw();
    EXPECT_EQ(plotted(), first);
    EXPECT_EQ(view->trendSection().chart().countRange(), range);
}

// The lines are built again only when what they show changed: a clock that moved past no snapshot
// keeps them, one that took the oldest snapshot out of the window drops its points.
TEST_F(PerformanceViewRig, TheLinesFollowTheClockPastTheWindowsStart) {
    record(59, 0);
    open();
    // Adds up the points of every line drawn, so one snapshot counts six times, once per category.
    const auto pointCount = [this] {
        qsizetype count = 0;
        for (const TrendLinesItem::Line& line : view->trendSection().chart().lines())
            count += line.points.size();
        return count;
    };
    const qsizetype shown = pointCount();
    ASSERT_EQ(shown, 60 * 6);
    // The oldest snapshot goes from 3540 to 3570 seconds old, still inside the hour.
    fixture.now = fixture.now.addSecs(30);
    view->redraw();
    EXPECT_EQ(pointCount(), shown);
    // Now it is 3601 seconds old, one past the limit, and its six points go.
    fixture.now = fixture.now.addSecs(31);
    view->redraw();
    EXPECT_EQ(pointCount(), shown - 6);
}

// The lines kept across new snapshots, a clock past the oldest, a gap and an oldest snapshot let
// go draw what a page opened afresh on the same snapshots draws.
TEST_F(PerformanceViewRig, NewSnapshotsDrawWhatAFreshPageDraws) {
    record(59, 0);
    open();
    // The first step puts the oldest snapshot exactly on the cut-off, the second takes it out of
    // the window, and the third leaves 300 seconds without a snapshot, enough to break the lines.
    for (const auto& [seconds, dropsOldest] :
         {std::pair{60, false}, std::pair{120, false}, std::pair{300, true}}) {
        fixture.now = fixture.now.addSecs(seconds);
        if (dropsOldest) {
            QList<PerformanceSnapshot> snapshots = recorded->history().get();
            // By now this snapshot is 4020 seconds old and no longer drawn, so letting it go must
            // not change the picture.
            snapshots.removeFirst();
            recorded->history().set(snapshots);
        }
        record(0, 0);
    }
    // Copied before the next open(), which destroys the page these lines come from.
    const QList<TrendLinesItem::Line> kept = view->trendSection().chart().lines();
    const auto range = view->trendSection().chart().countRange();
    ASSERT_EQ(view->chartSeries().segments.size(), 12) << "the gap breaks each line";
    open();
    EXPECT_EQ(kept, view->trendSection().chart().lines());
    EXPECT_EQ(range, view->trendSection().chart().countRange());
}

TEST_F(PerformanceViewRig, HidingALineKeepsTheOtherColoursAndRescales) {
    record(59, 0);
    open();
    // Gives an invalid colour when no line has that name, so a line that vanished does not pass
    // for one that kept its colour.
    const auto colourOf = [this](const QString& name) {
        for (const TrendLinesItem::Line& line : view->trendSection().chart().lines())
            if (line.category == name)
                return line.colour;
        return QColor();
    };
    const QColor totalColour = colourOf(QStringLiteral("Total"));
    const qreal tallest = view->trendSection().chart().countRange().second;
    EXPECT_EQ(entry("In progress").toolTip(),
              "Hide In progress — the chart will rescale to the remaining lines");
    EXPECT_EQ(entry("In progress").accessibleName(), "In progress, shown");

    QTest::mouseClick(&entry("Starred"), Qt::LeftButton);
    EXPECT_EQ(storedHidden(), "Starred");
    EXPECT_FALSE(plottedCategories().contains("Starred"));
    EXPECT_EQ(colourOf(QStringLiteral("Total")), totalColour);
    // Starred counts run from 40 to 44 and Total is 6, so without Starred the axis ends far lower.
    EXPECT_LT(view->trendSection().chart().countRange().second, tallest) << "the axis rescales";
    EXPECT_FALSE(entry("Starred").isShown());
    EXPECT_EQ(entry("Starred").toolTip(), "Show Starred on the chart");
    EXPECT_EQ(entry("Starred").accessibleName(), "Starred, hidden");
    EXPECT_EQ(entry("Starred").accessibleDescription(),
              "Toggles whether this line appears on the trend chart");
    QTest::mouseClick(&entry("Broken"), Qt::LeftButton);
    // Starred was hidden first, yet Broken comes first: the stored order does not depend on the
    // order of the clicks.
    EXPECT_EQ(storedHidden(), "Broken\nStarred") << "sorted, one per line";
    keep(QStringLiteral("performance-some-hidden"));

    QTest::mouseClick(&entry("Broken"), Qt::LeftButton);
    QTest::mouseClick(&entry("Starred"), Qt::LeftButton);
    EXPECT_EQ(storedHidden(), "");
    EXPECT_EQ(plottedCategories().size(), 6);
}

TEST_F(PerformanceViewRig, EveryLineHiddenSaysSoEvenWithoutData) {
    // Written before the page opens, in the form the page itself stores: one label per line.
    fixture.standardDefaults()->set(QLatin1String(PerformanceView::hiddenTrendSeriesKey),
                                    QStringLiteral("Broken\nDetached\nIn progress\nStarred\nTotal\n"
                                                   "Waiting for you"));
    open();
    EXPECT_EQ(view->trendSection().standInText(), allHiddenText);
    // The legend keeps its six entries, as they are the way to show a line again.
    EXPECT_EQ(view->trendSection().legend().size(), 6);
    record(3, 0);
    EXPECT_EQ(view->trendSection().standInText(), allHiddenText);
    EXPECT_EQ(plottedCategories().size(), 0);
}

TEST_F(PerformanceViewRig, TheArrowsWidenTheWindowAndTheStripFollows) {
    // A day with the app closed for hours in the middle.
    record(1380, 1200);
    record(59, 0);
    open();
    TrendWindowPicker& picker = view->trendSection().picker();
    // The arrow keys go to the button that has focus, so it is given focus first.
    picker.button(TrendWindow::lastHour)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker.button(TrendWindow::lastHour), Qt::Key_Right);
    EXPECT_EQ(view->window(), TrendWindow::lastDay);
    EXPECT_TRUE(picker.button(TrendWindow::lastDay)->hasFocus());
    // Minutes 1200 to 1380 hold 26 multiples of 7 (1204 to 1379), and the last hour holds 9.
    EXPECT_EQ(view->strip().startedTile().value(), 35);
    EXPECT_EQ(view->chartSeries().segments.size(), 12) << "the gap breaks each line";
    keep(QStringLiteral("performance-day"));
    QTest::keyClick(picker.button(TrendWindow::lastDay), Qt::Key_Left);
    EXPECT_EQ(view->window(), TrendWindow::lastHour);
    EXPECT_EQ(view->strip().startedTile().value(), 9);

    // Widens the window again before a second page is opened, to show that the choice of window is
    // not carried over, unlike the hidden labels.
    QTest::keyClick(picker.button(TrendWindow::lastHour), Qt::Key_Right);
    open();
    EXPECT_EQ(view->window(), TrendWindow::lastHour) << "a new page starts at the last hour";
}

TEST_F(PerformanceViewRig, TabAndSpaceReachAndToggleTheLegend) {
    record(10, 0);
    open();
    const auto audit = pt::auditAccessibility(*view);
    EXPECT_TRUE(audit.passed()) << audit.report();
    TrendLegendEntry& detached = entry("Detached");
    // Space works just on an entry that has focus, so Tab has to be able to reach it.
    EXPECT_TRUE(audit.tabOrder.contains(&detached));
    detached.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&detached, Qt::Key_Space);
    EXPECT_EQ(storedHidden(), "Detached");
    EXPECT_EQ(entry("Detached").accessibleName(), "Detached, hidden");
}

// Lays the grid out without showing it, so the widths are exact and no window system has a say in
// them.
TEST(KpiGridGui, TilesReadAsOneElementAndTakeColumnsOfAtLeast160) {
    KpiGrid grid;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    grid.setFigures({.waitingForYou = 1,
                     .inProgress = 2,
                     .broken = 3,
                     .detached = 4,
                     .starred = 5,
                     .totalSessions = 6},
                    {{now.addSecs(-720), 0, 0, 0, 0, 0, 2, {}, {}}}, now);
    const KpiTile& broken = grid.tile(KpiGrid::Kpi::broken);
    EXPECT_EQ(broken.accessibleName(), "Broken: 3");
    EXPECT_TRUE(broken.findChildren<QWidget*>().isEmpty()) << "one element";
    // Six live sessions against two in the snapshot of 720 seconds ago: +4 over 12 minutes.
    EXPECT_EQ(grid.tile(KpiGrid::Kpi::totalSessions).comparison(),
              "+4 since you opened the app (12m)");
    // Two columns of 160 take 320, and at 332 the remaining 12 is the space between them; one less
    // and a single column is left. At 700 four columns need 640 + 36 = 676, while five would need
    // 848.
    for (const auto& [width, columns] : {std::pair{331, 1}, std::pair{332, 2}, std::pair{700, 4}}) {
        // The height follows from the width, so both are set together on the layout itself.
        grid.layout()->setGeometry(QRect(0, 0, width, grid.layout()->heightForWidth(width)));
        const int top = grid.tile(KpiGrid::Kpi::waitingForYou).y();
        // Counts the tiles level with the first one, itself included, which is the number of
        // columns.
        int sameRow = 0;
        for (const KpiGrid::Kpi kpi :
             {KpiGrid::Kpi::waitingForYou, KpiGrid::Kpi::inProgress, KpiGrid::Kpi::broken,
              KpiGrid::Kpi::detached, KpiGrid::Kpi::starred, KpiGrid::Kpi::totalSessions})
            sameRow += grid.tile(kpi).y() == top;
        EXPECT_EQ(sameRow, columns) << width;
        EXPECT_GE(grid.tile(KpiGrid::Kpi::broken).width(), 160) << width;
    }
}

TEST(KpiGridGui, ANarrowTileWrapsItsComparisonAndTellsItsTitleByTooltip) {
    QWidget host;
    host.resize(700, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The host is declared before the tile, so the tile is destroyed first and leaves its parent.
    // The other way round the host would delete a tile that lives on the stack.
    KpiTile tile(QStringLiteral("Total live sessions"), QStringLiteral("rectangle.stack"), Qt::blue,
                 &host);
    tile.show();
    tile.setFigures(6, QStringLiteral("+4 since you opened the app (12m)"));
    EXPECT_GT(tile.heightForWidth(110), tile.heightForWidth(600)) << "the line wraps";
    // At 110 the title does not fit, so the tooltip gives it in full; at 600 it can be read on the
    // tile and the tooltip is empty.
    tile.resize(110, tile.heightForWidth(110));
    EXPECT_EQ(tile.toolTip(), "Total live sessions");
    pt::keepScreenshot(tile.grab().toImage(), QStringLiteral("performance-narrow-tile"));
    tile.resize(600, tile.heightForWidth(600));
    EXPECT_EQ(tile.toolTip(), "");
}

} // namespace performance_view_gui_test
