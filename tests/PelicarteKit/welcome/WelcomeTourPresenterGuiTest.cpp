/*
 * Checks when the presenter opens the tour: by itself 600 ms after the splash has gone, or at once
 * when the event bus asks. A test first sets the splash or the seen flag, then calls appear(), and
 * then moves the manual clock. No splash host takes part, so the tests dismiss the controller and
 * send the bus request themselves.
 */
#include "../ui/ManualDelayedActions.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/welcome/WelcomeTourPresenter.h"
#include "PelicarteKit/welcome/WelcomeTourView.h"

#include "support/model/AppModelFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;

class WelcomeTourPresenterGuiTest : public ::testing::Test {
protected:
    WelcomeTourPresenterGuiTest() { fixture.make(); }

    // Kept out of the constructor so that a test can present the splash or mark the tour seen
    // before the presenter exists.
    void appear() {
        presenter = new WelcomeTourPresenter(fixture.preferences(), fixture.preferencesAsking(),
                                             splash, window, clock);
        window.setWindowTitle("Pelicarte");
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The order of declaration matters: the folder must exist before the store's file is named,
    // and the store before the splash controller that takes it.
    QTemporaryDir folder;
    testing::AppModelFixture fixture;
    const std::shared_ptr<DefaultsStore> splashDefaults =
        DefaultsStore::inFile(folder.filePath("splash.ini"));
    SplashController splash{*splashDefaults, *splashDefaults};
    testing::ManualDelayedActions clock;
    QWidget window;
    WelcomeTourPresenter* presenter = nullptr;
};

// A first launch: no tour while the splash shows; 0.6 s after it goes the tour opens.
TEST_F(WelcomeTourPresenterGuiTest, OpensByItselfOnlyOnceTheSplashHasGone) {
    splash.presentIfNeeded("1.0");
    appear();
    clock.advance(milliseconds(5000));
    EXPECT_EQ(presenter->tour(), nullptr);
    splash.dismiss();
    // The delay counts from the dismissal, not from the window's appearance 5000 ms earlier:
    // nothing at 599 ms, the tour at 600.
    clock.advance(milliseconds(599));
    EXPECT_EQ(presenter->tour(), nullptr);
    clock.advance(milliseconds(1));
    ASSERT_NE(presenter->tour(), nullptr);
    EXPECT_EQ(presenter->tour()->parentWidget(), &window);
    EXPECT_EQ(presenter->tour()->index(), 0);
}

// The splash's hand-off asks for the tour before the tour would open by itself: a tour the user
// skipped in between stays closed.
TEST_F(WelcomeTourPresenterGuiTest, ATourSkippedBeforeItsOwnOpeningIsNotOpenedAgain) {
    splash.presentIfNeeded("1.0");
    appear();
    QSignalSpy shown(presenter, &WelcomeTourPresenter::tourShown);
    splash.dismiss();
    clock.advance(milliseconds(350));
    Q_EMIT AppEventBus::shared().showWelcomeTour();
    ASSERT_NE(presenter->tour(), nullptr);
    presenter->tour()->skipButton()->click();
    // Lets events queued by the close run before the clock moves on.
    QTest::qWait(0);
    // 350 + 250 = 600 ms after the dismissal, the moment the tour would open by itself. The count
    // must still be 1.
    clock.advance(milliseconds(250));
    EXPECT_EQ(shown.count(), 1);
    // The presenter may have let go of the closed tour or still hold it hidden; both are accepted.
    EXPECT_TRUE(!presenter->tour() || !presenter->tour()->isVisible());
}

// Once seen, the tour opens only when asked for, and one at a time.
TEST_F(WelcomeTourPresenterGuiTest, OnceSeenOpensOnlyOnRequest) {
    fixture.preferencesAsking().markWelcomeTourSeen();
    appear();
    clock.advance(milliseconds(5000));
    EXPECT_EQ(presenter->tour(), nullptr);

    QSignalSpy shown(presenter, &WelcomeTourPresenter::tourShown);
    Q_EMIT AppEventBus::shared().showWelcomeTour();
    // Comes while the first tour is open, so it must not be reported as shown again.
    Q_EMIT AppEventBus::shared().showWelcomeTour();
    EXPECT_EQ(shown.count(), 1);
    ASSERT_NE(presenter->tour(), nullptr);
    presenter->tour()->skipButton()->click();
    QTest::qWait(0);
    Q_EMIT AppEventBus::shared().showWelcomeTour();
    EXPECT_EQ(shown.count(), 2);
}

} // namespace
} // namespace pelicarte
