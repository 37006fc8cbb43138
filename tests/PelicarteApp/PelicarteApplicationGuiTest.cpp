/*
 * Runs a PelicarteApplication with real windows over a fixture model and in-memory stores, and
 * checks how its windows share the model, are identified, sized, placed, recorded and closed.
 * Except for the test of the update menu item, each test builds the application from a feature set
 * and the fixture's factory, opens windows through it, then reads the outcome from the widgets,
 * the model or the stores. The stores are shared pointers kept by the fixture, so a test sees what
 * the application wrote. Moves, activation and closing complete through the event loop, which is
 * why they are polled for before anything that depends on them. A derived fixture adds the window
 * manager that the placement tests need.
 */
#include "FixtureAppModels.h"

#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/CheckForUpdatesMenuItem.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/agents/views/DispatchHistoryList.h"
#include "PelicarteKit/agents/views/DispatchWindowView.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"

#include "support/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Counts the saves of the open session windows.
class CountingWindowsStore : public InMemoryOpenSessionWindowsStore {
public:
    // Counts the call and still stores the list, so a test can check both how often the windows
    // were saved and what was saved.
    void saveAll(const QList<OpenSessionWindow>& windows) override {
        ++saves;
        InMemoryOpenSessionWindowsStore::saveAll(windows);
    }
    int saves = 0;
};

// The members are initialised before the constructor body runs, so models is given
// fixture.dependencies before the stores are put there. The tests that read windowsStore and
// frontmostStore need the application's model to work on these same objects.
class PelicarteApplicationGuiTest : public ::testing::Test {
protected:
    PelicarteApplicationGuiTest() {
        fixture.dependencies.openSessionWindowsStore = windowsStore;
        fixture.dependencies.frontmostWindowStore = frontmostStore;
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
    }

    // Hands out the same object that the tests keep as models, so made() counts the models this
    // application asked for.
    std::shared_ptr<const AppModelMaking> factory() { return models; }

    testing::AppModelFixture fixture;
    std::shared_ptr<CountingWindowsStore> windowsStore = std::make_shared<CountingWindowsStore>();
    std::shared_ptr<InMemoryFrontmostWindowStore> frontmostStore =
        std::make_shared<InMemoryFrontmostWindowStore>();
    const std::shared_ptr<FixtureAppModels> models =
        std::make_shared<FixtureAppModels>(fixture.dependencies);
};

// Shared by several tests. It has no socket name, and its title is not part of the session's
// identity, as the test on session identity shows by dropping it.
const SessionWindowKey key{QUuid::createUuid(), QStringLiteral("work"), std::nullopt,
                           QStringLiteral("Build")};

TEST_F(PelicarteApplicationGuiTest, MainWindowsShareOneModelWithWindowsOfTheirOwn) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const first = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->size(), MainWindow::defaultSize);
    EXPECT_EQ(first->centralWidget()->minimumSize(), MainWindow::minimumContentSize);
    EXPECT_EQ(first->windowTitle(), "Pelicarte");
    EXPECT_EQ(app.delegate().appModel(), &app.model());

    MainWindow* const second = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    // Still one after the second window: the windows are views on a single model, while each has
    // an event bus of its own.
    EXPECT_EQ(models->made(), 1);
    EXPECT_EQ(app.mainWindows(), (QList<MainWindow*>{first, second}));
    // The registry points to the main window opened last, not the first.
    EXPECT_EQ(MainWindowRegistry::shared().window(), second);
    EXPECT_NE(&first->eventBus(), &second->eventBus());

    // The active main window is the frontmost one.
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    // Waits for a marker to be there at all, then compares it. The main marker takes no window, so
    // it says that a main window is in front and not which one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frontmostStore->load().has_value(); }, 2000));
    EXPECT_EQ(frontmostStore->load(), FrontmostWindowMarker::main());
}

TEST_F(PelicarteApplicationGuiTest, GuidedTourUnderHelpAsksForTheTour) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const window = app.openMainWindow();
    QMenu* help = nullptr;
    // The menu is found by its text, mnemonic ampersand included, so a renamed menu leaves help
    // null and stops the test at the assertion below.
    for (QAction* const menu : window->menuBar()->actions())
        if (menu->text() == "&Help")
            help = menu->menu();
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(help->actions().isEmpty());
    EXPECT_EQ(help->actions().first()->text(), "Guided Tour");
    EXPECT_EQ(help->actions().last()->text(), "Check for Updates\u2026");
    // The bus is shared by the whole process, and the spy counts from its creation on, so it has
    // to exist before the action is triggered.
    QSignalSpy requests(&AppEventBus::shared(), &AppEventBus::showWelcomeTour);
    help->actions().first()->trigger();
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(PelicarteApplicationGuiTest, CheckForUpdatesIsDisabledWhileABannerOffersTheUpdate) {
    UpdateReadyModel model;
    QMenu help;
    int checks = 0;
    bool canCheck = true;
    // The two callbacks stand in for the updater: one starts a check, the other says whether a
    // check is possible now. No application is needed for this.
    QAction* const item =
        CheckForUpdatesMenuItem::addTo(help, model, {[&] { ++checks; }, [&] { return canCheck; }});
    EXPECT_EQ(item->text(), "Check for Updates\u2026");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(checks, 1);

    // An offered update disables the item, and going on to install keeps it disabled. Only the
    // abort, which withdraws the offer, enables it again.
    ASSERT_TRUE(model.updateReady("345", QString("2.1"), [] {}));
    EXPECT_FALSE(item->isEnabled());
    model.relaunchToInstall();
    EXPECT_FALSE(item->isEnabled());
    model.updaterDidAbort();
    EXPECT_TRUE(item->isEnabled());

    // The updater busy with a check: read again when the menu opens.
    canCheck = false;
    // Changing the flag notifies nobody, so the item is still enabled until the menu asks again.
    // Emitting the signal by hand does that without opening a menu on the screen.
    Q_EMIT help.aboutToShow();
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(PelicarteApplicationGuiTest, MainDispatchAndSettingsWindowsCarryTheUpdateBanner) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const window = app.openMainWindow();
    const QList<QWidget*> windows{window, app.openDispatchWindow(), app.openSettingsWindow()};
    const QStringList names{"pelicarte.update-ready.scene.main",
                            "pelicarte.update-ready.scene.dispatch",
                            "pelicarte.update-ready.scene.settings"};
    // The two lists run in parallel, so a window added to one needs its name at the same index in
    // the other. The child search is recursive and finds the banner however deep it sits.
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->objectName(), names[i]);
        EXPECT_EQ(windows[i]->findChildren<UpdateReadyBanner*>().size(), 1);
    }
    // A session window is the exception and carries no banner.
    EXPECT_EQ(app.openSessionWindow(key)->findChildren<UpdateReadyBanner*>().size(), 0);
}

TEST_F(PelicarteApplicationGuiTest, SessionWindowsAreOnePerSessionIdentity) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    SessionWindow* const window = app.openSessionWindow(key);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), SessionWindow::defaultSize);
    EXPECT_EQ(window->minimumWidth(), SessionWindow::minimumContentWidth);
    // The model's label for the session, which knows it by name only.
    EXPECT_EQ(window->windowTitle(), app.model().sessionLabels().displayLabel(
                                         key.serverId, key.sessionName, key.socketName, {}));
    EXPECT_FALSE(window->windowTitle().isEmpty());

    // The same session with its title removed must find the window already open. If the title
    // counted towards the identity, a renamed session would get a second window.
    SessionWindowKey retitled = key;
    retitled.title.reset();
    EXPECT_EQ(app.openSessionWindow(retitled), window);
    EXPECT_EQ(app.sessionWindow(key.id()), window);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Compares inside the wait, since an earlier marker may already be stored and merely having a
    // value would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frontmostStore->load() == FrontmostWindowMarker::session(key.id()); }, 2000));

    // Closing has to remove the window from the application's lookup as well; otherwise the next
    // open would return the closed one instead of making a new window.
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.sessionWindow(key.id()); }, 2000));
    EXPECT_NE(app.openSessionWindow(key), nullptr);
}

TEST_F(PelicarteApplicationGuiTest, TheSessionWindowPassesTheAccessibilityAudit) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    SessionWindow* const window = app.openSessionWindow(key);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto audit = testing::auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // "Show in sidebar", "Minimize" and, between them, the pane's buttons.
    SessionWindowContent& content = window->content();
    const TerminalPaneToolbar& pane = content.pane().toolbar();
    // Checks that each control can be reached by tabbing, not the order in which they come. The
    // object name in the message tells which one is missing.
    for (QWidget* control :
         QList<QWidget*>{&content.sidebarButton(), &pane.titleButton(), &pane.readingButton(),
                         &pane.overflowButton(), &content.collapseButton()})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->objectName().toStdString();
}

// The application's windows under openbox, which places a window that asks for no place of its
// own.
class WindowPlacementGuiTest : public testing::WithSuiteWindowManager<PelicarteApplicationGuiTest> {
};

// "Next session" shows the next session in the window it was pressed in, open or tucked: one
// window, in the same place, recorded as open and frontmost in place of the one it showed.
TEST_F(WindowPlacementGuiTest, NextSessionShowsTheNextSessionInTheSameWindow) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    AppModel& model = app.model();
    const QUuid server = QUuid::createUuid();
    const QStringList sessions{"first", "second", "third"};
    QList<TmuxSession> listed;
    QHash<SessionStateKey, AwaitingState> needing;
    // All three sessions wait for a decision, so that after "first" and again after "second" there
    // is a next session to go to.
    for (const QString& name : sessions) {
        TmuxSession session;
        session.name = name;
        listed.append(session);
        needing.insert({server, name, std::nullopt}, AwaitingState::agentAwaitingDecision);
    }
    // The sessions are listed and given their states before a window opens, so the first press
    // already finds them.
    testing::listSessions(model.sessionDirectoryService(), {{server, listed}});
    testing::SampledValues(model.statusSamplingService()).states(needing);
    const auto keyOf = [&](const QString& name) {
        return SessionWindowKey{server, name, std::nullopt, std::nullopt};
    };
    // Hidden windows are left out, as are top-level widgets of other types, so the result is what
    // a user would see of session windows.
    const auto shownWindows = [] {
        QList<SessionWindow*> shown;
        for (QWidget* const window : QApplication::topLevelWidgets())
            if (auto* const session = qobject_cast<SessionWindow*>(window);
                session && session->isVisible())
                shown.append(session);
        return shown;
    };

    SessionWindow* window = app.openSessionWindow(keyOf("first"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Placed and sized by the user.
    window->move(150, 90);
    window->resize(980, 640);
    // Moving and resizing are requests to the window manager, so the test waits until both have
    // taken effect. The position is that of the frame, while size() leaves the frame out.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window->frameGeometry().topLeft() == QPoint(150, 90) &&
               window->size() == QSize(980, 640);
    }));
    // Recorded with the frame included and kept unchanged through the loop: both later windows are
    // held to this one rectangle.
    const QRect place = window->frameGeometry();
    // The first pass goes from "first" to "second", the next from "second" to "third", each
    // starting in the window the previous pass ended with.
    for (const QString& next : {sessions[1], sessions[2]}) {
        // The second press comes from the window tucked down to its title bar.
        if (next == sessions[2]) {
            window->content().collapseButton().click();
            // Tucking is done once the height is under half of the full frame. With a frame 664
            // high, the window must drop below 332 before the button is pressed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() < place.height() / 2; }));
        }
        // The press replaces the window object, and this pointer turns null when the old one is
        // destroyed. From then on window dangles, so it is looked up again by the next session's
        // key before use.
        const QPointer<SessionWindow> pressed(window);
        QTest::qWait(200);
        window->content().pane().toolbar().nextButton().click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.isNull(); })) << next.toStdString();
        window = app.sessionWindow(keyOf(next).id());
        ASSERT_NE(window, nullptr) << next.toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(shownWindows(), QList<SessionWindow*>{window});
        // The full rectangle is expected after the second press too, so a window tucked when
        // pressed is followed by one at its full height.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == place; }))
            << next.toStdString() << ": " << window->frameGeometry().x() << ","
            << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
            << window->frameGeometry().height();
        // Comparing the whole list, not just looking for the new entry, also catches a previous
        // session that was left recorded as open.
        QStringList stored;
        for (const OpenSessionWindow& open : windowsStore->loadAll())
            stored << open.identity();
        EXPECT_EQ(stored, QStringList{keyOf(next).id()});
        EXPECT_EQ(frontmostStore->load(), FrontmostWindowMarker::session(keyOf(next).id()));
    }
    QTest::qWait(300);
    testing::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                            "session-window-after-next-session");
}

// New Window opens a title bar's height down and right of the last main window, and at the
// screen's top-left corner when that step would take the frame off the screen: every frame stays
// wholly on the screen.
TEST_F(WindowPlacementGuiTest, NewWindowsCascadeAndStayWhollyOnTheScreen) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const first = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    const QRect screen = first->screen()->availableGeometry();
    // The positions below are chosen for exactly this screen, so on another size the test stops
    // here instead of failing later with misleading corners.
    ASSERT_EQ(screen, QRect(0, 0, 1600, 1000));
    // Where the user left it: two steps fit below it, the third does not.
    first->move(200, 130);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first->frameGeometry().topLeft() == QPoint(200, 130); }));
    // The step is measured from the frame, since its height depends on the window manager's theme.
    // A window without a title bar would give a step of zero, and the assertion below rules that
    // out.
    const int titleBar = first->geometry().top() - first->frameGeometry().top();
    ASSERT_GT(titleBar, 10);

    QRect last = first->frameGeometry();
    // A null point marks the step that returns to the screen's corner. With a title bar of 24, the
    // expected corners are (224, 154), (248, 178) and then (0, 0).
    const QList<QPoint> steps{QPoint(1, 1), QPoint(1, 1), QPoint()};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QPoint corner =
            steps[i].isNull() ? screen.topLeft() : last.topLeft() + steps[i] * titleBar;
        // Goes through the command a user triggers. The new window is the last in the list,
        // because windows are kept in the order they were opened.
        app.commands().actions().newWindow->trigger();
        MainWindow* const opened = app.mainWindows().constLast();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened->frameGeometry().topLeft() == corner; }))
            << opened->frameGeometry().x() << "," << opened->frameGeometry().y() << " for "
            << corner.x() << "," << corner.y();
        // Each step counts from the frame just opened, so the expected corner follows the cascade
        // and not the first window.
        last = opened->frameGeometry();
        EXPECT_TRUE(screen.contains(last))
            << last.x() << "," << last.y() << " " << last.width() << "x" << last.height();
        EXPECT_EQ(opened->size(), MainWindow::defaultSize);
        QTest::qWait(300);
        testing::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                QStringLiteral("main-windows-cascaded-%1").arg(i + 1));
    }
    // The first window and the three opened by the loop.
    EXPECT_EQ(app.mainWindows().size(), 4);
}

// A new settings or session window opens over the main window, and where the last one of its kind
// was when it closed.
TEST_F(WindowPlacementGuiTest, NewWindowsOpenOverTheMainWindowThenWhereTheyLastWere) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const main = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->move(120, 60);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return main->frameGeometry().topLeft() == QPoint(120, 60); }));
    // Adds the horizontal and vertical distance between the centres and allows 40 in total, so a
    // window off by (15, 20) passes with 35 and one off by (30, 20) fails with 50.
    const auto centredOverMain = [&](QWidget* window) {
        const QPoint offset = window->frameGeometry().center() - main->frameGeometry().center();
        return offset.manhattanLength() <= 40;
    };
    // The main window is already in its place when these two open, as their own place is derived
    // from it.
    const QList<std::pair<QString, QWidget*>> opened{{"settings", app.openSettingsWindow()},
                                                     {"session", app.openSessionWindow(key)}};
    for (const auto& [name, window] : opened) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return centredOverMain(window); }))
            << window->frameGeometry().x() << "," << window->frameGeometry().y();
        window->raise();
        QTest::qWait(300);
        testing::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                name + "-window-over-the-main-window");
        // A shift of 70 and 50 adds up to 120. Even a window that started 40 off the centre is
        // then at least 80 away, so the moved place cannot be mistaken for the centred one.
        const QPoint moved = window->frameGeometry().topLeft() + QPoint(70, 50);
        window->move(moved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == moved; }));
        // Waits until the window is really destroyed. Otherwise the reopening below could be
        // handed the old window and would say nothing about a remembered place.
        const QPointer<QWidget> closing(window);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    }
    // Both kinds are reopened after both were closed, so each has to come back to its own last
    // place.
    for (QWidget* const window :
         QList<QWidget*>{app.openSettingsWindow(), app.openSessionWindow(key)}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_FALSE(centredOverMain(window));
        // Expects the shift of (70, 50) from the main window's centre, with the same allowance of
        // 40 because the first opening was allowed to be that far off.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (window->frameGeometry().center() - main->frameGeometry().center() -
                    QPoint(70, 50))
                       .manhattanLength() <= 40;
        }));
    }
}

TEST_F(PelicarteApplicationGuiTest, DispatchAndSettingsWindowsKeepTheirSizes) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    QWidget* const settings = app.openSettingsWindow();
    // The content keeps the sizes; the menu bar above it adds its height to the window.
    const auto withBar = [](QWidget* window, QSize content) {
        return content + QSize(0, window->findChild<QMenuBar*>()->sizeHint().height());
    };
    EXPECT_EQ(settings->minimumSize(),
              withBar(settings, PelicarteApplication::settingsMinimumContentSize));
    // The settings show the model, opening on Account at a size that shows every tab and
    // filling the window below the menu bar.
    EXPECT_EQ(models->made(), 1);
    auto* const view = settings->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(settings->size(), withBar(settings, view->defaultSize()));
    // The window has its size at once, but the view gets its own from the layout, so this one is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == view->defaultSize(); }));
    EXPECT_EQ(view->tabs().currentIndex(), 0);
    // Asking again returns the open window instead of making another.
    EXPECT_EQ(app.openSettingsWindow(), settings);
    const QPointer<QWidget> open(settings);
    // A widget has the keyboard focus only in the active window, so the focus wait further down
    // depends on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Escape closes it from wherever the focus is, a field of the Diagnostics tab included.
    view->tabs().setCurrentIndex(9);
    auto* const note = view->findChild<QLineEdit*>(QStringLiteral("reportNote"));
    ASSERT_NE(note, nullptr);
    note->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->hasFocus(); }));
    QTest::keyClick(note, Qt::Key_Escape);
    // The window is destroyed and not just hidden, which is what the guarded pointer shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 2000));
    QWidget* const dispatch = app.openDispatchWindow();
    EXPECT_EQ(dispatch->size(), withBar(dispatch, PelicarteApplication::dispatchDefaultSize));
    EXPECT_EQ(dispatch->minimumSize(),
              withBar(dispatch, PelicarteApplication::dispatchMinimumContentSize));
    EXPECT_EQ(dispatch->windowTitle(), "Dispatch");
    EXPECT_EQ(app.openDispatchWindow(), dispatch);
    // Opening the dispatch window after the settings were closed still uses the first model.
    EXPECT_EQ(models->made(), 1);
}

TEST_F(PelicarteApplicationGuiTest, TheDispatchWindowHandsRequestsToTheModelsDispatch) {
    // Records each request and its outcome in the model's history.
    class RecordingDispatch : public ShellFeatures {
    public:
        // The request is taken by value, so the coroutine owns its copy. The body awaits nothing
        // and a QCoro task starts at once, so the entry is recorded by the time the call returns.
        QCoro::Task<DispatchHistoryEntry> runDispatch(AppModel& model,
                                                      QString request) const override {
            requests << request;
            DispatchHistoryEntry entry;
            entry.id = QUuid::createUuid();
            entry.cleanedRequest = request;
            entry.destinationLabel = QStringLiteral("web-app");
            model.agentCommands().recordDispatchOutcome(entry);
            co_return entry;
        }
        // Mutable because runDispatch is const and still has to note the request.
        mutable QStringList requests;
    };
    // Kept here as well as handed to the application, so that the reference to its requests below
    // stays valid for the whole test.
    const auto features = std::make_shared<RecordingDispatch>();
    const QStringList& requests = features->requests;
    PelicarteApplication app(features, factory());
    QWidget* const window = app.openDispatchWindow();
    auto* const view = window->findChild<DispatchWindowView*>();
    ASSERT_NE(view, nullptr);
    // No dictation in this build, so no button for it.
    EXPECT_TRUE(view->dictateButton()->isHidden());

    view->editor()->setPlainText(QStringLiteral("Fix the login page"));
    view->sendButton()->click();
    // No waiting is needed after the click, because the recording dispatch finishes within it.
    EXPECT_EQ(requests, QStringList{"Fix the login page"});
    ASSERT_EQ(app.model().agentCommands().dispatchHistory().get().size(), 1);
    // The row comes from the model's history: the view shows what was recorded there, not what was
    // typed.
    EXPECT_EQ(view->historyList()->rows().size(), 1);
}

TEST_F(PelicarteApplicationGuiTest, TheFirstWindowPassesTheAccessibilityAudit) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto audit = testing::auditAccessibility(*window);
    // The report goes into the failure message, so a failed audit tells what it found.
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(PelicarteApplicationGuiTest, QuittingRecordsTheOpenWindowsOnce) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.openMainWindow()));
    AppModel& model = app.model();
    // Records a session as open directly in the model, without a session window, so that there is
    // one entry to save on quitting.
    model.sessionWindowsAsking().recordOpenSessionWindow(key.serverId, key.sessionName,
                                                         key.socketName, key.title);
    // Taken after the recording, which may itself have saved, so that the difference below belongs
    // to quitting alone.
    const int savesBefore = windowsStore->saves;

    // Quitting can be asked for more than once. The second call must not save again, so the count
    // rises by one and not by two.
    app.quit();
    app.quit();
    EXPECT_EQ(windowsStore->saves, savesBefore + 1);
    EXPECT_TRUE(model.sessionWindowsService().isTerminating());
    // One entry, for the recorded session; the main window that is also open is not part of this
    // list.
    EXPECT_EQ(windowsStore->loadAll().size(), 1);
}

} // namespace
} // namespace pelicarte
