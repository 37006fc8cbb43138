/*
 * Checks that the tracker remembers the last application in front that is not its own process.
 * HostWindow gives the test process windows of its own, while each typing target is a separate
 * process. Expected changes are polled for, but where nothing may change the test has to let
 * events arrive with settle() before it looks.
 */
#include "DictationKit/desktop/FrontmostAppTracker.h"

#include "DictationKit/desktop/DesktopWindows.h"
#include "TypingTargetProcess.h"
#include "support/WindowManagerSuite.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using dictation::DesktopWindows;
using dictation::FrontmostAppTracker;
using dictation::testing::TypingTargetProcess;

namespace {

// Blocks until xdotool has ended, so this process handles no events meanwhile. A tracker hears of
// the change only when the event loop runs again.
bool activateWindow(quint32 window) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                              QString::number(window)}) == 0;
}

// A window of the test process itself: the host, as the tracker sees it.
struct HostWindow {
    QWidget widget;
    HostWindow() {
        widget.setWindowTitle(QStringLiteral("Host"));
        widget.resize(200, 100);
    }
    bool activate() {
        return pelicarte::testing::SuiteWindowManager::showExposed(widget) &&
               activateWindow(quint32(widget.winId()));
    }
};

// The tracker's events come through the event loop: give them time to arrive.
void settle() {
    QTest::qWait(200);
}

class FrontmostAppTrackerGuiTest : public pelicarte::testing::WindowManagerSuite {};

} // namespace

TEST_F(FrontmostAppTrackerGuiTest, TheHostsOwnActivationsNeverReplaceTheLastOtherApplication) {
    HostWindow host;
    ASSERT_TRUE(host.activate());
    // Created with the host in front, so it starts with nothing remembered and has nothing to go
    // back to.
    FrontmostAppTracker tracker;
    settle();
    EXPECT_FALSE(tracker.lastNonSelfApp());
    EXPECT_FALSE(tracker.activatePrevious());

    TypingTargetProcess a;
    ASSERT_TRUE(a.waitUntilReady());
    ASSERT_TRUE(a.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracker.lastNonSelfApp().has_value(); }, 5000));
    // The host, then the host again (another of its windows).
    ASSERT_TRUE(host.activate());
    // A window the tracker has not met before: it must be known as the host's by its process, not
    // by its window number.
    HostWindow second;
    ASSERT_TRUE(second.activate());
    settle();
    const auto last = tracker.lastNonSelfApp();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->window, a.window());
    EXPECT_EQ(last->pid, a.pid());
    EXPECT_EQ(last->name, "Typing Target");
    EXPECT_FALSE(last->bundleIdentifier.isEmpty());

    DesktopWindows desktop;
    EXPECT_TRUE(tracker.activatePrevious());
    EXPECT_TRUE(desktop.awaitActive(a.window(), 5000));

    a.kill();
    // The application is still the last one remembered, but with its process gone there is no
    // window to bring forward.
    EXPECT_FALSE(tracker.activatePrevious());
}

TEST_F(FrontmostAppTrackerGuiTest, AnApplicationInFrontAtCreationIsRemembered) {
    TypingTargetProcess a;
    ASSERT_TRUE(a.waitUntilReady());
    ASSERT_TRUE(a.activate());
    // No events are processed between this line and the check, so the constructor itself has to
    // look up the window in front.
    const FrontmostAppTracker tracker;
    ASSERT_TRUE(tracker.lastNonSelfApp());
    EXPECT_EQ(tracker.lastNonSelfApp()->window, a.window());
    // Seen from that application, the test process is another one.
    const FrontmostAppTracker asTarget(a.pid());
    EXPECT_FALSE(asTarget.lastNonSelfApp());
}
