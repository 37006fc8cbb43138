/*
 * Drives the progress bar through direct reports, a fed escape sequence and reports posted from
 * another thread, then checks the bar widget alone. The view remembers the last value so that a
 * report without one can reuse it, and a timer hides the bar and forgets the value once reports
 * stop.
 */
#include "Kestrix/view/TerminalProgressBarView.h"
#include "Kestrix/view/TerminalView.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace kestrix {
namespace {

using State = ProgressReportState;

void report(TerminalView& view, State state, std::optional<uint8_t> progress = std::nullopt) {
    view.handleProgressReport({state, progress});
}

TEST(TerminalViewProgressTest, ReportsWithoutAValueReuseTheLastOne) {
    TerminalView view;
    TerminalProgressBarView& bar = view.progressBarView();
    report(view, State::set, 40);
    report(view, State::error);
    EXPECT_EQ(bar.state(), State::error);
    EXPECT_EQ(bar.progress(), 40);
    // Indeterminate shows no value but keeps the stored 40, which the pause below brings back.
    report(view, State::indeterminate);
    EXPECT_EQ(bar.progress(), std::nullopt);
    report(view, State::pause);
    EXPECT_EQ(bar.progress(), 40);
    report(view, State::remove);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(view.lastProgressValue, std::nullopt);
    // A first pause without any value shows a full bar.
    report(view, State::pause);
    EXPECT_EQ(bar.progress(), 100);
    // The 100 shown for the pause was not stored, so a set without a value starts at 0.
    report(view, State::set);
    EXPECT_EQ(bar.progress(), 0);
}

TEST(TerminalViewProgressTest, SilenceClearsTheBarAndNewReportsRestartTheWait) {
    TerminalView view;
    view.feed(std::string_view("\x1b]9;4;1;40\x1b\\"));
    ASSERT_NE(view.progressReportTimer(), nullptr);
    EXPECT_TRUE(view.progressReportTimer()->isActive());
    EXPECT_EQ(view.progressReportTimer()->interval(), 15000);
    EXPECT_FALSE(view.progressBarView().isHidden());

    view.progressReportInterval = std::chrono::milliseconds(150);
    report(view, State::set, 50);
    QTest::qWait(100);
    // This report lands 100 ms into the 150 ms wait. The check below comes about 200 ms after the
    // first report, so the bar is still there only if the second one restarted the timer.
    report(view, State::set, 60);
    QTest::qWait(100);
    EXPECT_FALSE(view.progressBarView().isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.progressBarView().isHidden(); }, 2000));
    EXPECT_EQ(view.lastProgressValue, std::nullopt);
}

TEST(TerminalViewProgressTest, ReportsFromAnotherThreadLandOnTheMainThread) {
    auto view = std::make_unique<TerminalView>();
    std::thread([&] { view->progressReport(view->getTerminal(), {State::set, 30}); }).join();
    // The report is only queued so far; it runs once this thread's event loop turns in the wait
    // below.
    EXPECT_EQ(view->lastProgressValue, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->lastProgressValue == std::optional<uint8_t>(30); }, 1000));
    // Dropped when the view is gone before it runs.
    std::thread([&] { view->progressReport(view->getTerminal(), {State::set, 70}); }).join();
    view.reset();
    QCoreApplication::processEvents();
}

TEST(TerminalProgressBarViewTest, KnownAndUnknownProgress) {
    TerminalProgressBarView bar;
    bar.resize(400, 2);
    bar.apply(State::set, 50);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_FALSE(bar.trackVisible());
    EXPECT_EQ(bar.targetBarWidth(), 200);
    // Half of 400 is the target at once, but the drawn bar animates toward it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.barRect().width() == 200.0; }, 1000));
    bar.resize(600, 2);
    EXPECT_EQ(bar.barRect().width(), 300);

    bar.apply(State::error, 20);
    EXPECT_EQ(bar.barColor(), QColor(255, 59, 48));
    bar.apply(State::pause, 20);
    EXPECT_EQ(bar.barColor(), QColor(255, 149, 0));

    bar.apply(State::indeterminate, std::nullopt);
    EXPECT_TRUE(bar.trackVisible());
    EXPECT_NEAR(bar.trackColor().alphaF(), 0.3, 0.01);
    // The sweeping bar is a quarter of the 600 width.
    EXPECT_EQ(bar.barRect().width(), 150);
    EXPECT_TRUE(bar.isSweeping());
    bar.apply(State::remove, std::nullopt);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.isSweeping());

    // With no width there is nothing to sweep, so no animation starts.
    bar.resize(0, 2);
    bar.apply(State::indeterminate, std::nullopt);
    EXPECT_FALSE(bar.isSweeping());
}

} // namespace
} // namespace kestrix
