/*
 * Runs the splash in both modes and checks when it goes, whether it hands over to the tour, how it
 * answers the keyboard and what it paints. A test calls launch() first: it builds store,
 * controller and host, waits for an active window and presents the splash. After that the splash's
 * delays run only through clock.advance(), so they are checked to the millisecond, while focus,
 * exposure and the fade use Qt's real event loop. Tour requests are read off the shared
 * AppEventBus.
 */
#include "../ui/ManualDelayedActions.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/welcome/SplashHost.h"
#include "PelicarteKit/welcome/SplashView.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;

// A 1280 × 800 window content with the splash host over it, on a clock of the test's own.
class SplashGuiTest : public ::testing::Test {
protected:
    // The splash has just gone: the tour is asked for 0.35 s later, once.
    void expectTourRequestAfterTheHandOff() {
        // The two steps pin the delay from both sides: nothing at 349 ms, one request at 349 + 1 =
        // 350 ms. The clock must not have moved since the splash went, or the first check would
        // already see the request.
        clock.advance(milliseconds(349));
        EXPECT_EQ(tourRequests.count(), 0);
        clock.advance(milliseconds(1));
        EXPECT_EQ(tourRequests.count(), 1);
    }

    void launch(SplashMode mode) {
        if (mode == SplashMode::brief) {
            // A stored last seen version is what makes the launch brief; an empty folder counts as
            // a first install. The inner scope matters: QSettings writes pending changes when
            // destroyed, so the file is complete before DefaultsStore opens it.
            QSettings seeded(m_folder.filePath("standard.ini"), QSettings::IniFormat);
            seeded.setValue(SplashController::lastSeenVersionKey, "1.0");
        }
        defaults = DefaultsStore::inFile(m_folder.filePath("standard.ini"));
        controller = std::make_unique<SplashController>(*defaults, *defaults);
        window.setWindowTitle("Pelicarte");
        window.resize(1280, 800);
        host = new SplashHost(*controller, window, clock);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Qt gives keyboard focus only inside an active window, and the tests that read
        // QApplication::focusWidget() depend on it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        controller->presentIfNeeded("1.0");
        ASSERT_NE(host->view(), nullptr);
        ASSERT_EQ(host->view()->mode(), mode);
    }

    bool presented() const { return controller->isPresented().get(); }

    // Members are destroyed from the last to the first, so the window goes before the controller
    // and the clock the host was given, and the folder with the settings file goes last.
    QTemporaryDir m_folder;
    testing::ManualDelayedActions clock;
    std::shared_ptr<DefaultsStore> defaults;
    std::unique_ptr<SplashController> controller;
    QWidget window;
    SplashHost* host = nullptr;
    QSignalSpy tourRequests{&AppEventBus::shared(), &AppEventBus::showWelcomeTour};
};

TEST_F(SplashGuiTest, BriefSplashLeavesAtTwoSecondsWithoutATour) {
    launch(SplashMode::brief);
    clock.advance(milliseconds(1999));
    EXPECT_TRUE(presented());
    clock.advance(milliseconds(1));
    EXPECT_FALSE(presented());
    EXPECT_EQ(host->view(), nullptr);
    // Far beyond the 350 ms hand-off, so a late request would have been counted by now.
    clock.advance(milliseconds(10000));
    EXPECT_EQ(tourRequests.count(), 0);
}

TEST_F(SplashGuiTest, FirstInstallSplashAsksForTheTourAfterItsTwoSeconds) {
    launch(SplashMode::firstInstall);
    clock.advance(milliseconds(2000));
    EXPECT_FALSE(presented());
    expectTourRequestAfterTheHandOff();
    clock.advance(milliseconds(10000));
    EXPECT_EQ(tourRequests.count(), 1);
}

TEST_F(SplashGuiTest, FirstInstallSplashClosedEarlyStillAsksForTheTour) {
    launch(SplashMode::firstInstall);
    clock.advance(milliseconds(1000));
    // Closed at 1000 of its 2000 ms. The hand-off counts from the close, so the request is due at
    // 1350 ms, and the timeout once due at 2000 ms must not add a second one.
    host->view()->closeButton()->click();
    EXPECT_FALSE(presented());
    expectTourRequestAfterTheHandOff();
    clock.advance(milliseconds(10000));
    EXPECT_EQ(tourRequests.count(), 1);
}

TEST_F(SplashGuiTest, TakeTheTourOnTheBriefSplashAsksForTheTour) {
    launch(SplashMode::brief);
    clock.advance(milliseconds(500));
    host->view()->tourButton()->click();
    EXPECT_FALSE(presented());
    expectTourRequestAfterTheHandOff();
}

// Without a mouse: the focus starts on "Take the tour", Tab reaches the close button, Return
// presses the focused button.
TEST_F(SplashGuiTest, WorksFromTheKeyboardAndNamesItsButtons) {
    launch(SplashMode::brief);
    SplashView& view = *host->view();
    EXPECT_EQ(SplashView::feature().subtitle, "Many AI coding sessions, one calm cockpit.");
    EXPECT_EQ(view.accessibleName(), "Pelicarte");
    EXPECT_EQ(view.tourButton()->toolTip(), "See what Pelicarte can do");
    EXPECT_EQ(view.closeButton()->toolTip(), "Close");
    EXPECT_EQ(view.closeButton()->accessibleName(), "Close");

    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // The whole list is compared, so a swapped order fails, and so does one more widget that takes
    // Tab.
    EXPECT_EQ(audit.tabOrder, (QList<QWidget*>{view.tourButton(), view.closeButton()}));

    // Return has to press the button that holds the focus, not the tour button as a default: the
    // splash goes, yet no request follows.
    view.closeButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(presented());
    clock.advance(milliseconds(10000));
    EXPECT_EQ(tourRequests.count(), 0);
}

TEST_F(SplashGuiTest, ReturnOnTakeTheTourAsksForTheTour) {
    launch(SplashMode::brief);
    ASSERT_EQ(QApplication::focusWidget(), host->view()->tourButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    clock.advance(milliseconds(350));
    EXPECT_EQ(tourRequests.count(), 1);
}

// The gradient runs from the first colour at the top-left corner to the second at the
// bottom-right one; the card and the controls sit on it.
TEST_F(SplashGuiTest, PaintsTheGradientCorners) {
    launch(SplashMode::firstInstall);
    SplashView* const view = host->view();
    // A grab at less than full opacity would blend other colours into the corners. A view without
    // the effect counts as fully shown.
    ASSERT_TRUE(QTest::qWaitFor([view] {
        const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
        return !effect || effect->opacity() >= 1.0;
    }));
    const QImage shot = window.grab().toImage();
    testing::keepScreenshot(shot, "splash");
    EXPECT_TRUE(testing::closeColour(shot.pixelColor(0, 0), QColor(0x6B, 0x33, 0xD9)))
        << shot.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(testing::closeColour(shot.pixelColor(1279, 799), QColor(0xC7, 0x40, 0xB8)))
        << shot.pixelColor(1279, 799).name().toStdString();
    // The white button sits centred 28 pixels above the bottom edge.
    const QRect button = view->tourButton()->geometry();
    // QRect::bottom() is the last row inside the button, hence the + 1: its lower edge must lie at
    // 772.
    EXPECT_EQ(button.bottom() + 1, 800 - 28);
    // A button of odd width cannot be centred on whole pixels: 201 wide from x = 539 has its
    // centre at 639.5, which the tolerance allows.
    EXPECT_NEAR(QRectF(button).center().x(), 640, 0.5);
}

} // namespace
} // namespace pelicarte
