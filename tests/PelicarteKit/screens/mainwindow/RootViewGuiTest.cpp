/*
 * Opens whole main windows over an in-memory model and checks how sidebar, detail column, banners,
 * sheets and window title act together. Input comes through the application's event bus, a
 * window's own bus, the model's services or simulated keys and mouse, and results are read from
 * the widgets, the window's focus and its detail path. The application bus is shared, so one emit
 * reaches each open window. Many reactions arrive on a later event-loop turn and are waited for,
 * while delays on the rig's manual clock pass only when a test advances it.
 */
#include "MainFrameRig.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/livedebug/views/LiveDebugMutationApprovalSheet.h"
#include "PelicarteKit/screens/mainwindow/DoSomethingForMeSheet.h"
#include "PelicarteKit/screens/mainwindow/NewSessionTrigger.h"
#include "PelicarteKit/screens/mainwindow/PersistenceBanner.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/SidebarToggleAction.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/model/FakeLiveDebugSession.h"
#include "support/model/LiveDebugProposals.h"
#include "support/model/ShownLiveDebugMutation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using std::chrono::milliseconds;
using testing::editSavedServers;
using testing::FrameWindow;
using testing::savedServerList;
using testing::saveServers;

// Sets the roles for every colour group, so disabled and inactive widgets get the same colours as
// active ones. Roles not named here keep the application's default.
QPalette rootViewDarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    return dark;
}

class RootViewGuiTest : public ::testing::Test {
protected:
    static QImage rootShot(const FrameWindow& window) {
        // Lets pending layout and paint work finish, so the picture shows the state the test has
        // just reached.
        QApplication::processEvents();
        return window.window->grab().toImage();
    }

    // The pane the window shows once it has appeared.
    static TerminalPaneView* shownPane(const FrameWindow& window, const QString& sessionName) {
        // A pane counts only when it is visible, carries the session's name and the window's focus
        // names that session too, so one left behind another is not taken. On a timeout the result
        // is null and a failure is recorded, but the test goes on: callers check the pointer
        // before using it.
        TerminalPaneView* shown = nullptr;
        const bool appeared = QTest::qWaitFor([&] {
            for (TerminalPaneView* const pane : window.window->findChildren<TerminalPaneView*>())
                if (pane->isVisible() && pane->session().sessionName == sessionName &&
                    window.focus->sessionName().get() == sessionName)
                    shown = pane;
            return shown != nullptr;
        });
        EXPECT_TRUE(appeared) << sessionName.toStdString();
        return shown;
    }

    static QString firstOverflowItem(TerminalPaneView& pane) {
        TerminalPaneOverflowMenu& menu = pane.toolbar().overflowMenu();
        // Rebuilt first so that the actions reflect the present state of the pane. An empty menu
        // gives an empty string, as value(0) is then null.
        menu.rebuild();
        return menu.actions().value(0) ? menu.actions().value(0)->text() : QString();
    }

    // The action comes back as a copy, with sidebarShown as it stood at the call. Tests therefore
    // ask again after each change instead of keeping one.
    static std::optional<SidebarToggleAction> sidebarToggle(const FrameWindow& window) {
        return FocusedValues::of(window.window.get()).value<SidebarToggleActionKey>();
    }

    testing::MainFrameRig rig;
};

// The frame with its placeholders: the sidebar at least 240 wide beside the detail column, whose
// root is the first server's list.
TEST_F(RootViewGuiTest, FrameShowsSidebarAndDetail) {
    rig.addServer("Box");
    FrameWindow& a = rig.open();
    // The splitter may give the sidebar more than its minimum, so the width is only bounded from
    // below, while the minimum itself must match exactly.
    EXPECT_GE(a.root->sidebar()->width(), RootView::sidebarMinimumWidth);
    EXPECT_EQ(a.root->sidebar()->minimumWidth(), RootView::sidebarMinimumWidth);
    EXPECT_EQ(a.detail().topView()->objectName(), "sessionList");
    EXPECT_FALSE(a.root->persistenceBanner().isVisible());
    testing::keepScreenshot(rootShot(a), "main-frame");
}

TEST_F(RootViewGuiTest, EmptyStateWithoutServersThenTheFirstServersList) {
    FrameWindow& a = rig.open();
    EXPECT_EQ(a.detail().topView()->objectName(), "emptyState");
    testing::keepScreenshot(rootShot(a), "main-frame-empty");
    rig.addServer("Box");
    // The window is already open when the server is saved, so it has to follow the list by itself.
    // topView() is asked afresh on each try because the view it returns is replaced.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return a.detail().topView()->objectName() == "sessionList"; }));
    EXPECT_TRUE(a.detail().topView()->isVisible());
}

// Tab goes round the sidebar, the back button (once there is somewhere to go back to), the
// detail and the toolbar; the audit finds every control named and reached.
TEST_F(RootViewGuiTest, KeyboardReachesEveryControl) {
    rig.addServer("Box");
    FrameWindow& a = rig.open();
    Q_EMIT AppEventBus::shared().showFind();
    ASSERT_TRUE(a.root->findSheet());
    QTest::keyClick(a.root->findSheet(), Qt::Key_Escape);
    // The sheet goes on a later turn; waiting for that keeps it out of the audit of the window
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.root->findSheet(); }));

    Q_EMIT a.bus->openSession(
        {savedServerList(rig.model.savedServers())[0].id, "work-1", std::nullopt, std::nullopt});
    // The pane's start fails without the server's key: its banner's buttons take Tab.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return a.window->findChild<QWidget*>("startupErrorRetry") &&
               a.window->findChild<QWidget*>("startupErrorRetry")->isVisible();
    }));
    const auto audit = testing::auditAccessibility(*a.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // Collected by object name, so that a failed check can print the whole tab order and show
    // where the missing control should have been.
    QStringList visited;
    for (QWidget* control : audit.tabOrder)
        visited.append(control->objectName());
    EXPECT_TRUE(visited.contains("serverRow")) << visited.join(",").toStdString();
    EXPECT_TRUE(visited.contains("backButton")) << visited.join(",").toStdString();
    EXPECT_TRUE(visited.contains("startupErrorRetry")) << visited.join(",").toStdString();
}

TEST_F(RootViewGuiTest, SaveErrorBannerShowsTheMessageUntilCleared) {
    rig.addServer("Box");
    FrameWindow& a = rig.open();
    rig.model.storageNoticesService().reportSaveFailure(
        QStringLiteral("workspaces"),
        QStringLiteral("Couldn't save your workspaces: the disk is full."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.root->persistenceBanner().isVisible(); }));
    EXPECT_EQ(a.root->persistenceBanner().shown(), PersistenceBanner::Shown::saveError);
    const auto labels = a.root->persistenceBanner().findChildren<QLabel*>();
    // Looks through the visible labels for part of the message, so the test does not depend on
    // which label carries it.
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->isVisible() && label->text().contains("the disk is full");
    }));
    testing::keepScreenshot(rootShot(a), "banner-save-error");
    // Success is noted under the same "workspaces" key as the failure, and that takes the message
    // away.
    rig.model.storageNoticesService().noteSaveSucceeded(QStringLiteral("workspaces"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.root->persistenceBanner().isVisible(); }));
}

// While support is connected the live-debug bar shows above everything and stops the session.
TEST_F(RootViewGuiTest, LiveDebugBarWhileSupportIsConnected) {
    rig.addServer("Box");
    FrameWindow& a = rig.open();
    // The bar exists from the start and is merely hidden, so this one pointer serves for the whole
    // test.
    auto* const bar = a.root->findChild<QWidget*>("liveDebugBanner");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    rig.fixture.liveDebug->setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    testing::keepScreenshot(rootShot(a), "banner-live-debug");
    bar->findChild<QAbstractButton*>("liveDebugBannerStop")->click();
    // The click reaches the fake session as one stop. The test then ends the session itself, and
    // only after that is the bar expected to hide.
    EXPECT_EQ(rig.fixture.liveDebug->stops, 1);
    rig.fixture.liveDebug->setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }));
}

// With ephemeral storage only the red banner shows, whatever failed to save.
TEST_F(RootViewGuiTest, EphemeralStorageShowsOnlyTheRedBanner) {
    // The flag has to be set before make() builds a model, and the rig's constructor has already
    // built one without it. So the test makes another and puts the window together by hand, since
    // rig.open() would use rig.model.
    rig.fixture.dependencies.storageIsEphemeral = true;
    AppModel& ephemeral = rig.fixture.make();
    FrameWindow window;
    window.root = new RootView(ephemeral, *window.bus, *window.focus, rig.contributions,
                               RootView::Environment{{}, &rig.splash, {}}, window.window.get());
    window.window->resize(1280, 800);
    // Unlike a window from rig.open(), this one has no layout to stretch the root view, so both
    // are given the same size.
    window.root->resize(1280, 800);
    window.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window.get()));
    ephemeral.storageNoticesService().reportSaveFailure(QStringLiteral("workspaces"),
                                                        QStringLiteral("Couldn't save."));
    // Gives the reported failure its chance to change the banner before the test checks that it
    // has not.
    QApplication::processEvents();
    EXPECT_EQ(window.root->persistenceBanner().shown(), PersistenceBanner::Shown::ephemeral);
    const QImage shot = rootShot(window);
    testing::keepScreenshot(shot, "banner-ephemeral");
    // A sample point 4 pixels in from the banner's top left corner, clear of its very edge.
    const QPoint inBanner = window.root->persistenceBanner().geometry().topLeft() + QPoint(4, 4);
    EXPECT_TRUE(testing::closeColour(shot.pixelColor(inBanner), Qt::red, 8));
    const auto labels = window.root->persistenceBanner().findChildren<QLabel*>();
    EXPECT_FALSE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->isVisible() && label->text() == "Couldn't save.";
    }));
}

TEST_F(RootViewGuiTest, ShowFindOpensFindInEveryMainWindow) {
    FrameWindow& a = rig.open();
    FrameWindow& b = rig.open();
    Q_EMIT AppEventBus::shared().showFind();
    // Sent while the find sheets are still up: each window must hold both sheets at once, neither
    // request replacing the other.
    Q_EMIT AppEventBus::shared().showDoSomethingForMe();
    ASSERT_TRUE(a.root->findSheet());
    ASSERT_TRUE(b.root->findSheet());
    EXPECT_TRUE(a.root->doSomethingForMeSheet());
    EXPECT_TRUE(b.root->doSomethingForMeSheet());
    testing::keepScreenshot(a.root->findSheet()->grab().toImage(), "sheet-find");
    QTest::keyClick(b.root->findSheet(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.root->findSheet(); }));
    // Closing the sheet in one window leaves the other window's open, though one event opened
    // both.
    EXPECT_TRUE(a.root->findSheet());
}

// The sheet sends and closes at once; the hand-off fails (no server is saved) and the sheet comes
// back with the trimmed request and why, once.
TEST_F(RootViewGuiTest, AFailedHandOffReopensTheTaskSheetWithTheRequestAndItsError) {
    FrameWindow& a = rig.open();
    Q_EMIT AppEventBus::shared().showDoSomethingForMe();
    auto* const sheet = qobject_cast<DoSomethingForMeSheet*>(a.root->doSomethingForMeSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    sheet->editor().setPlainText(QStringLiteral("  tidy the logs \n"));
    sheet->sendButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // After the click the first sheet may be deleted at any moment, so its pointer serves only
        // as an address to tell the new sheet from the old and is not dereferenced again.
        return a.root->doSomethingForMeSheet() && a.root->doSomethingForMeSheet() != sheet &&
               a.root->doSomethingForMeSheet()->isVisible();
    }));
    auto* const reopened = qobject_cast<DoSomethingForMeSheet*>(a.root->doSomethingForMeSheet());
    ASSERT_NE(reopened, nullptr);
    // The blanks around "  tidy the logs \n" were dropped on sending, so the request does not come
    // back exactly as it was typed.
    EXPECT_EQ(reopened->draft(), "tidy the logs");
    EXPECT_EQ(reopened->lastError(), "No server is configured yet. Add a server first.");
    EXPECT_TRUE(reopened->errorText().isVisible());
    QTest::keyClick(reopened, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.root->doSomethingForMeSheet(); }));
}

// The approval sheet cannot be dismissed: Escape leaves the change waiting, and the sheet goes
// once the model settles or replaces the change.
TEST_F(RootViewGuiTest, TheApprovalSheetFollowsTheWaitingChange) {
    const Server server = rig.addServer("Alpha");
    testing::ShownLiveDebugMutation shown(rig.model.liveDebugSupport());
    // Set before open(), which hands the pointer to the window it builds. Without it the window
    // would show the model's own waiting change, and the test could not swap in "m2" later.
    rig.pendingMutation = &shown;
    FrameWindow& a = rig.open();
    rig.fixture.liveDebug->setActive(true);
    // Calls the callback directly, as a session would on receiving a proposal, with the session
    // already active.
    rig.fixture.liveDebug->callbacks.onMutationProposal(
        testing::portProposal("m1", server.id, 2222));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->approvalSheet() && a.root->approvalSheet()->isVisible(); }));
    QTest::keyClick(a.root->approvalSheet(), Qt::Key_Escape);
    a.root->approvalSheet()->close();
    // Both ways of closing are tried, and pending events run before the check, so a dismissal that
    // takes effect a turn later would be noticed too.
    QApplication::processEvents();
    EXPECT_TRUE(a.root->approvalSheet()->isVisible());
    EXPECT_TRUE(rig.model.liveDebugSupport().pendingLiveDebugMutation().get());
    // No outcome means the change was neither approved nor refused on the user's behalf by the
    // attempts to close the sheet.
    EXPECT_TRUE(rig.fixture.liveDebug->outcomes.isEmpty());

    shown.show(PendingLiveDebugMutation{"m2", "s1", {}});
    // A sheet was up already, so its presence proves nothing; the id tells that it now shows the
    // replacement.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->approvalSheet() && a.root->approvalSheet()->pending().id == "m2"; }));
    // The session's end drops the change.
    rig.fixture.liveDebug->setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.root->approvalSheet(); }));
    EXPECT_TRUE(rig.fixture.liveDebug->outcomes.isEmpty());
}

// A session a session window left for a main window is adopted once, 0.15 s after the first
// window shows; a later window finds nothing.
TEST_F(RootViewGuiTest, AdoptsAHandedOverSessionOnce) {
    const Server box = rig.addServer("Box");
    const SessionNavigationTarget handed{box.id, "work-1", std::nullopt, "Handed"};
    rig.model.sessionWindowsAsking().handSessionToSidebar(handed);
    FrameWindow& a = rig.open();
    // The first window takes the session out of the model as it opens, well before it shows it.
    // That is what leaves nothing for a second window.
    EXPECT_EQ(rig.model.sessionWindowsService().pendingSidebarSession().get(), std::nullopt);
    // The two steps meet the limit exactly: at 149 ms the path is still empty, and 1 ms more makes
    // the 150 at which the session is opened. The clock is manual, so no real time passes.
    rig.clock.advance(milliseconds(149));
    EXPECT_TRUE(a.path().isEmpty());
    rig.clock.advance(milliseconds(1));
    EXPECT_EQ(a.path(), QList{SidebarSelection::session(handed)});
    FrameWindow& b = rig.open();
    // Far past the 150 ms delay, so an adoption by the second window would have happened by now.
    rig.clock.advance(milliseconds(500));
    EXPECT_TRUE(b.path().isEmpty());
}

// Hiding the sidebar leaves the detail column alone: the panes it shows, also one opened later,
// offer "Open in new window"; showing the sidebar again takes the item back.
TEST_F(RootViewGuiTest, HidingTheSidebarOffersOpenInNewWindowInThePane) {
    const Server box = rig.addServer("Box");
    FrameWindow& a = rig.open();
    Q_EMIT a.bus->openSession({box.id, "work-1", std::nullopt, std::nullopt});
    TerminalPaneView* const first = shownPane(a, "work-1");
    ASSERT_TRUE(first);
    // The first item of the menu tells the two states apart: "Session info" leads while the
    // sidebar is shown, and "Open in new window" comes before it while the sidebar is hidden.
    EXPECT_EQ(firstOverflowItem(*first), "Session info");
    ASSERT_TRUE(sidebarToggle(a));
    EXPECT_TRUE(sidebarToggle(a)->sidebarShown);
    EXPECT_EQ(a.root->sidebarToggle().accessibleName(), "Hide Sidebar");

    // The View menu's command runs the window's toggle.
    sidebarToggle(a)->perform();
    // The toggle takes effect within the call, so the state, the button's name and the pane's flag
    // are checked without waiting. Only the new widths need a turn of the event loop.
    EXPECT_TRUE(a.root->sidebarCollapsed());
    EXPECT_FALSE(a.root->sidebar()->isVisible());
    EXPECT_FALSE(sidebarToggle(a)->sidebarShown);
    EXPECT_EQ(a.root->sidebarToggle().accessibleName(), "Show Sidebar");
    EXPECT_TRUE(first->mainWindowSidebarCollapsed().get());
    EXPECT_EQ(firstOverflowItem(*first), "Open in new window");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The detail column must take all but the divider: in a window 1280 wide with a handle of,
        // say, 4 pixels, at least 1276.
        return a.detail().width() >= a.window->width() - a.root->splitter()->handleWidth();
    }));
    testing::keepScreenshot(rootShot(a), "main-frame-sidebar-hidden");
    a.window->setPalette(rootViewDarkPalette());
    testing::keepScreenshot(rootShot(a), "main-frame-sidebar-hidden-dark");
    // An empty palette gives the window back its inherited colours, so the dark ones serve for
    // that one picture only.
    a.window->setPalette(QPalette());

    // Tab reaches the toggle, and nothing of the hidden sidebar.
    const auto audit = testing::auditAccessibility(*a.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QStringList visited;
    for (QWidget* control : audit.tabOrder)
        visited.append(control->objectName());
    EXPECT_TRUE(visited.contains("sidebarToggle")) << visited.join(",").toStdString();
    EXPECT_FALSE(visited.contains("serverRow")) << visited.join(",").toStdString();

    // Opened while the sidebar is already hidden, so the pane has to learn the state when it is
    // made and not from a later change.
    Q_EMIT a.bus->openSession({box.id, "work-2", std::nullopt, std::nullopt});
    TerminalPaneView* const second = shownPane(a, "work-2");
    ASSERT_TRUE(second);
    EXPECT_EQ(firstOverflowItem(*second), "Open in new window");

    // The header's button brings the sidebar back at its width.
    a.root->sidebarToggle().setFocus();
    // Space presses the focused button, which shows that the sidebar can be brought back from the
    // keyboard alone.
    QTest::keyClick(&a.root->sidebarToggle(), Qt::Key_Space);
    EXPECT_FALSE(a.root->sidebarCollapsed());
    EXPECT_TRUE(a.root->sidebar()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->sidebar()->width() >= RootView::sidebarMinimumWidth; }));
    EXPECT_FALSE(second->mainWindowSidebarCollapsed().get());
    EXPECT_EQ(firstOverflowItem(*second), "Session info");
    EXPECT_TRUE(sidebarToggle(a)->sidebarShown);
}

// Dragging the divider to the window's edge hides the sidebar as the toggle does.
TEST_F(RootViewGuiTest, DraggingTheDividerToTheEdgeHidesTheSidebar) {
    rig.addServer("Box");
    FrameWindow& a = rig.open();
    // Handle 1 is the divider between the first and the second widget; a splitter's handle 0 is
    // never visible.
    QSplitterHandle* const handle = a.root->splitter()->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(120, 0));
    // The drag ends 40 pixels beyond the sidebar's left edge, measured by its width at that
    // moment: for a sidebar 240 wide, 280 to the left of the grip. The shorter move before it
    // makes this a drag in steps and not one jump.
    QTest::mouseMove(handle, grip - QPoint(a.root->sidebar()->width() + 40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        grip - QPoint(a.root->sidebar()->width() + 40, 0));
    EXPECT_TRUE(a.root->sidebarCollapsed());
    EXPECT_FALSE(a.root->sidebar()->isVisible());
    EXPECT_FALSE(sidebarToggle(a)->sidebarShown);
    // After a drag to nothing the sidebar must still come back at a usable width, not at the zero
    // the divider was left at.
    a.root->setSidebarCollapsed(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.root->sidebar()->width() >= RootView::sidebarMinimumWidth; }));
}

// A shown terminal titles the window with its label; the sidebar's rebuild a turn later, and its
// later ones, leave it so, and the sidebar's title comes back when the terminal goes.
TEST_F(RootViewGuiTest, TheWindowKeepsThePanesTitleThroughTheSidebarsRebuilds) {
    const Server box = rig.addServer("Box");
    FrameWindow& a = rig.open();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return a.window->windowTitle() == "Sessions in All sessions"; }));
    Q_EMIT a.bus->openSession({box.id, "work-1", std::nullopt, std::nullopt});
    TerminalPaneView* const pane = shownPane(a, "work-1");
    ASSERT_TRUE(pane);
    const QString label = pane->displayLabel();
    EXPECT_EQ(label, "work-1");
    // Leaves time for the sidebar's delayed rebuild. Checked at once, the title would look right
    // even if the rebuild were about to replace it.
    QTest::qWait(50);
    EXPECT_EQ(a.window->windowTitle(), label);

    Workspace work;
    work.id = QUuid::createUuid();
    work.name = "W";
    rig.model.workspaceListService().replaceWorkspaces({work});
    rig.model.workspaceListService().setActiveWorkspace(work.id);
    // The sidebar's own title proves that the rebuild has taken place, so the window title checked
    // next has really been through one.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return a.root->sidebar()->navigationTitle() == "Sessions in W"; }));
    QTest::qWait(50);
    EXPECT_EQ(a.window->windowTitle(), label);

    a.detail().goBack();
    // The title that returns is the sidebar's present one, with the workspace made active
    // meanwhile, and not "Sessions in All sessions" from before the pane was shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.window->windowTitle() == "Sessions in W"; }));
}

// New Session goes to the window's server while configured, else the recent one, the default,
// the first; without servers nowhere.
TEST_F(RootViewGuiTest, NewSessionChoosesTheServer) {
    // Asks again with the saved servers as they are at the call, so each step below changes one
    // thing and sees which server wins.
    const auto chooseServer = [&](const WindowFocus& focus) {
        return NewSessionTrigger::chooseServer(rig.model.sessionCreation(),
                                               rig.model.savedServers(), focus);
    };
    FrameWindow& a = rig.open();
    EXPECT_EQ(chooseServer(*a.focus), std::nullopt);
    const Server first = rig.addServer("First");
    // Built by hand because the default mark has to be set before the server is saved. It is put
    // second in the list, so choosing it shows that the mark beats the position.
    Server marked = testing::namedServer("Marked");
    marked.isDefault = true;
    editSavedServers(rig.model.savedServersService(), [&](QList<Server>& s) { s.append(marked); });
    const Server recent = rig.addServer("Recent");
    const Server shown = rig.addServer("Shown");
    EXPECT_EQ(chooseServer(*a.focus), marked.id);
    showRecentlyUsed(rig.fixture,
                     {{recent.id, "r", std::nullopt, rig.model.runStartedAt().addSecs(5)}});
    // Recent use outranks the default mark, which is still set.
    EXPECT_EQ(chooseServer(*a.focus), recent.id);
    a.focus->set(shown.id, "s", std::nullopt);
    EXPECT_EQ(chooseServer(*a.focus), shown.id);
    // Drops both the window's server and the default one. The focus still names the dropped
    // server, so the choice passes over it to the recent one.
    saveServers(rig.model.savedServersService(), {first, recent});
    EXPECT_EQ(chooseServer(*a.focus), recent.id);
    showRecentlyUsed(rig.fixture, {});
    // With no recent use and no default left, the order of the list decides.
    EXPECT_EQ(chooseServer(*a.focus), first.id);
}

} // namespace
} // namespace pelicarte
