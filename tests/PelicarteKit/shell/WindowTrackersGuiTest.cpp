/*
 * Shows real windows, puts a tracker or capture object into one, moves activation between them and
 * compares what was reported or registered. These objects are created with a bare new and a window
 * or widget as parent, so Qt's parent ownership frees them with it. Trackers report through
 * callbacks into locals of the test, while captures fill a registry the test owns. Activation is
 * asynchronous, so the helpers wait for it before results are read.
 */
#include "PelicarteKit/shell/KeyWindowTracker.h"
#include "PelicarteKit/shell/MainWindowCapture.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/shell/WindowFrontTracker.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

// A real top-level window on the test's X server, shown and optionally made active.
std::unique_ptr<QWidget> shownWindow(bool active) {
    auto window = std::make_unique<QWidget>();
    // Set before show() so that it takes effect there: with active false the window appears
    // without taking activation from the current one.
    window->setAttribute(Qt::WA_ShowWithoutActivating, !active);
    window->resize(200, 100);
    window->show();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    if (active) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    return window;
}

void activate(QWidget& window) {
    window.activateWindow();
    // A failure here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(50); // the activation events reach the window's views
}

TEST(WindowTrackersGuiTest, FrontTrackerReportsAtOnceOnlyInTheActiveWindow) {
    // What the trackers write to outlives the windows: closing a window reports once more.
    QList<FrontmostWindowMarker> reports;
    const auto record = [&](const FrontmostWindowMarker& marker) { reports << marker; };
    const auto active = shownWindow(true);

    new WindowFrontTracker(FrontmostWindowMarker::main(), record, active.get());
    EXPECT_EQ(reports, QList{FrontmostWindowMarker::main()});

    const auto other = shownWindow(false);
    reports.clear();
    new WindowFrontTracker(FrontmostWindowMarker::session(QStringLiteral("S||x")), record,
                           other.get());
    EXPECT_TRUE(reports.isEmpty());
    // The list is compared whole, so a report from the first tracker, whose window just lost
    // activation, would fail the test too.
    activate(*other);
    EXPECT_EQ(reports, QList{FrontmostWindowMarker::session(QStringLiteral("S||x"))});
}

TEST(WindowTrackersGuiTest, KeyTrackerReportsAtOnceThenEveryChange) {
    QList<bool> firstReports;
    QList<bool> secondReports;
    const auto first = shownWindow(true);
    const auto second = shownWindow(false);
    new KeyWindowTracker([&](bool key) { firstReports << key; }, first.get());
    new KeyWindowTracker([&](bool key) { secondReports << key; }, second.get());
    EXPECT_EQ(firstReports, QList{true});
    EXPECT_EQ(secondReports, QList{false});

    activate(*second);
    EXPECT_EQ(firstReports, (QList{true, false}));
    EXPECT_EQ(secondReports, (QList{false, true}));
}

TEST(WindowTrackersGuiTest, MovedTrackerIgnoresItsOldWindow) {
    int reports = 0;
    const auto first = shownWindow(true);
    const auto second = shownWindow(false);
    auto* const tracker = new WindowFrontTracker(
        FrontmostWindowMarker::main(), [&](const FrontmostWindowMarker&) { ++reports; },
        first.get());
    ASSERT_EQ(reports, 1);
    // Reparenting changes both the owner and the window the tracker follows, so activating the
    // first window later must not count.
    tracker->setParent(second.get());
    EXPECT_EQ(reports, 1); // the new window is not active
    activate(*second);
    EXPECT_EQ(reports, 2);
    activate(*first);
    EXPECT_EQ(reports, 2);
}

TEST(WindowTrackersGuiTest, UpdatingATrackerDoesNotCallIt) {
    int oldCalls = 0;
    int newCalls = 0;
    const auto window = shownWindow(true);
    auto* const tracker = new KeyWindowTracker([&](bool) { ++oldCalls; }, window.get());
    // Creation made the one call to the old callback; after this, a change goes to the new one
    // alone.
    tracker->update([&](bool) { ++newCalls; });
    EXPECT_EQ(oldCalls, 1);
    EXPECT_EQ(newCalls, 0);
    const auto other = shownWindow(false);
    activate(*other);
    EXPECT_EQ(oldCalls, 1);
    EXPECT_EQ(newCalls, 1);
}

TEST(MainWindowRegistryGuiTest, CaptureRegistersTheLatestWindowAndForgetsADestroyedOne) {
    MainWindowRegistry registry;
    auto first = shownWindow(false);
    new MainWindowCapture(registry, first.get());
    EXPECT_EQ(registry.window(), first.get());
    const auto second = shownWindow(false);
    // Placed into a container that joins the window later: found when shown there.
    auto* const container = new QWidget;
    new MainWindowCapture(registry, container);
    // The layout belongs to the second window, so addWidget() reparents the container into it, and
    // the window then owns the container and its capture.
    auto* const layout = new QVBoxLayout(second.get());
    layout->addWidget(container);
    container->show();
    EXPECT_EQ(registry.window(), second.get());

    // Registers the first window again, so that its destruction has to empty the entry.
    registry.setWindow(first.get());
    first.reset();
    EXPECT_EQ(registry.window(), nullptr);
}

TEST(MainWindowRegistryGuiTest, RaiseBeforeAnyWindowFindsOneRegisteredLater) {
    MainWindowRegistry registry;
    const auto other = shownWindow(true);
    registry.bringToFront();
    QTest::qWait(300);
    auto late = std::make_unique<QWidget>();
    late->resize(200, 100);
    late->show();
    new MainWindowCapture(registry, late.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(late.get(), 1000));
}

TEST(MainWindowRegistryGuiTest, GivesUpOnceTheRetriesAreUsed) {
    // With 0 or 2 retries the request has lapsed within 400 ms. The late window is shown without
    // activating, so a raise still pending would show up as the late window becoming active.
    for (const int retries : {0, 2}) {
        MainWindowRegistry registry;
        const auto other = shownWindow(true);
        registry.bringToFront(retries);
        QTest::qWait(400);
        const auto late = shownWindow(false);
        registry.setWindow(late.get());
        QTest::qWait(300);
        EXPECT_FALSE(late->isActiveWindow()) << retries;
        EXPECT_TRUE(other->isActiveWindow()) << retries;
    }
}

} // namespace
} // namespace pelicarte
