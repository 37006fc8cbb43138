/*
 * Drives a real main window through collapsing to its toolbar height and back, and checks what
 * happens to the update banner meanwhile. Each test calls show() first, which builds the window
 * and attaches the presentation modifier; after that it toggles setCollapsed() and reads the
 * result from the window, the collapser and the update model. Resizes go through a window manager,
 * so heights are polled with settlesAt() instead of being read straight after a call. Delayed work
 * runs on manual timers that a test advances itself.
 */
#include "PelicarteKit/screens/sessionwindow/SessionWindowUpdatePresentationModifier.h"
#include "PelicarteKit/screens/sessionwindow/WindowCollapser.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"

#include "support/SuiteWindowManager.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

// A managed top-level window: a 52 px toolbar over a central widget, 600 px high.
class WindowCollapserGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // A toolbar height of 0 hides the toolbar, which leaves the window without chrome. The minimum
    // height of 400 is there so that the tests can see it lifted while collapsed and put back
    // afterwards.
    void show(int toolbarHeight = 52, bool appStoreBuild = false) {
        toolbar = new QToolBar(&window);
        toolbar->setMovable(false);
        if (toolbarHeight > 0)
            toolbar->setFixedHeight(toolbarHeight);
        else
            toolbar->hide();
        window.addToolBar(toolbar);
        auto* const central = new QWidget(&window);
        central->setMinimumHeight(200);
        window.setCentralWidget(central);
        window.setMinimumHeight(400);
        window.setGeometry(100, 120, 700, 600);
        presentation = new SessionWindowUpdatePresentationModifier(
            window, *toolbar, updateModel,
            {.appStoreBuild = appStoreBuild, .reduceMotion = true, .scheduling = &timers});
        ASSERT_TRUE(testing::SuiteWindowManager::showExposed(window));
        // The window manager applies the geometry asynchronously, so a test that collapsed before
        // this point could save a height other than 600.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.height() == 600; }, 2000));
    }

    // Returns false after two seconds instead of failing, so that the caller can assert and print
    // the height actually reached.
    bool settlesAt(int height) {
        return QTest::qWaitFor([&] { return window.height() == height; }, 2000);
    }

    WindowCollapser& collapser() const { return presentation->collapser(); }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;
    // The timers and the model are declared before the window because members are destroyed in
    // reverse order: both were handed to the presentation and have to outlive the window.
    testing::ManualDelayedActions timers;
    UpdateReadyModel updateModel;
    QMainWindow window;
    QToolBar* toolbar = nullptr;
    SessionWindowUpdatePresentationModifier* presentation = nullptr;
};

TEST_F(WindowCollapserGuiTest, CollapsingKeepsTheChromeAndTheTopEdgeAndExpandingRestores) {
    show();
    const int top = window.geometry().top();
    // 600 px of window less the 52 px toolbar.
    EXPECT_EQ(window.centralWidget()->height(), 548);

    presentation->setCollapsed(true);
    ASSERT_TRUE(settlesAt(52)) << window.height();
    EXPECT_EQ(window.geometry().top(), top);
    // The window's own minimum of 400 would otherwise stop it from shrinking to 52.
    EXPECT_EQ(window.minimumHeight(), 0);
    EXPECT_EQ(collapser().savedFrameHeight(), 600);

    // Again while tucked: the saved height stays, the height only follows the chrome.
    collapser().apply(true, SessionUpdateActionLocation::hidden, &updateModel);
    // One second is well past the 0.25 s re-collapse, so a delayed step that overwrote the saved
    // height with 52 would show up here.
    timers.advance(1s);
    EXPECT_EQ(collapser().savedFrameHeight(), 600);
    ASSERT_TRUE(settlesAt(52));

    presentation->setCollapsed(false);
    ASSERT_TRUE(settlesAt(600)) << window.height();
    EXPECT_EQ(window.geometry().top(), top);
    EXPECT_EQ(window.minimumHeight(), 400);
    EXPECT_TRUE(window.centralWidget()->isVisible());
    EXPECT_FALSE(collapser().isCollapsed());

    // Expanding a window never collapsed changes nothing.
    presentation->setCollapsed(false);
    // There is no change to wait for, so a fixed pause gives an unwanted resize the time to
    // appear.
    QTest::qWait(100);
    EXPECT_EQ(window.height(), 600);
}

TEST_F(WindowCollapserGuiTest, AWindowWithoutChromeCollapsesToOnePixel) {
    show(0);
    presentation->setCollapsed(true);
    ASSERT_TRUE(settlesAt(WindowCollapser::smallestCollapsedHeight)) << window.height();
    presentation->setCollapsed(false);
    ASSERT_TRUE(settlesAt(600));
}

TEST_F(WindowCollapserGuiTest, WithAnUpdateReadyTheTitleBarControlReplacesTheBanner) {
    show();
    ASSERT_TRUE(updateModel.updateReady("345", QString("2.1"), [] {}));
    const QString bannerTitle = *updateModel.bannerTitle();
    ASSERT_NE(presentation->banner(), nullptr);
    EXPECT_EQ(collapser().updateControl(), nullptr);

    presentation->setCollapsed(true);
    EXPECT_EQ(presentation->banner(), nullptr);
    QToolButton* const control = collapser().updateControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->size(), QSize(44, 44));
    EXPECT_EQ(control->objectName(), "pelicarte.update-ready.action");
    EXPECT_EQ(control->toolTip(), "Relaunch to Install. " + bannerTitle);
    EXPECT_EQ(control->accessibleName(), control->toolTip());
    EXPECT_EQ(control->isEnabled(), updateModel.isActionEnabled());
    // The control grows the toolbar: the re-collapse 0.25 s later fits the taller chrome.
    timers.advance(250ms);
    // The grown toolbar's height depends on the style's margins, so the expected value is taken
    // from the window's size hint; the 44 px control sets the lower bound.
    ASSERT_TRUE(settlesAt(window.minimumSizeHint().height())) << window.height();
    EXPECT_GE(window.height(), 44);

    presentation->setCollapsed(false);
    EXPECT_EQ(collapser().updateControl(), nullptr);
    EXPECT_NE(presentation->banner(), nullptr);
    ASSERT_TRUE(settlesAt(600));
}

TEST_F(WindowCollapserGuiTest, TheStoreBuildShowsNeitherControlNorBanner) {
    show(52, true);
    ASSERT_TRUE(updateModel.updateReady("345", std::nullopt, [] {}));
    EXPECT_EQ(presentation->banner(), nullptr);
    presentation->setCollapsed(true);
    EXPECT_EQ(collapser().updateControl(), nullptr);
    // With no control added the toolbar does not grow, so the window fits the plain 52 px.
    ASSERT_TRUE(settlesAt(52));
}

TEST_F(WindowCollapserGuiTest, PressingTheControlInstallsOnceThenDisablesIt) {
    show();
    int installs = 0;
    ASSERT_TRUE(updateModel.updateReady("345", std::nullopt, [&] { ++installs; }));
    presentation->setCollapsed(true);
    QToolButton* const control = collapser().updateControl();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isEnabled());
    control->click();
    EXPECT_EQ(installs, 0); // only after the click has been handled
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 1; }, 2000));
    // Relaunching: the control stays, disabled, naming the relaunch.
    ASSERT_EQ(collapser().updateControl(), control);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(control->toolTip(), "Relaunch to Install. " + *updateModel.bannerTitle());
    // A click on a disabled button does nothing; the pause that follows would let a wrongly queued
    // second install run before the count is read.
    control->click();
    QTest::qWait(50);
    EXPECT_EQ(installs, 1);
}

} // namespace
} // namespace pelicarte
