#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/CheckForUpdatesMenuItem.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/dispatch/DispatchHistoryList.h"
#include "PelicarteKit/dispatch/DispatchWindowView.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/pane/TerminalPaneView.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/settings/SettingsView.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"

#include "PelicarteKit/onboarding/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"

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
    void saveAll(const QList<OpenSessionWindow>& windows) override {
        ++saves;
        InMemoryOpenSessionWindowsStore::saveAll(windows);
    }
    int saves = 0;
};

class PelicarteApplicationGuiTest : public ::testing::Test {
protected:
    PelicarteApplicationGuiTest() {
        fixture.dependencies.openSessionWindowsStore = windowsStore;
        fixture.dependencies.frontmostWindowStore = frontmostStore;
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
    }

    PelicarteApplication::ModelFactory factory() {
        return [this] {
            ++modelsMade;
            return std::make_unique<AppModel>(fixture.dependencies);
        };
    }

    testing::AppModelFixture fixture;
    std::shared_ptr<CountingWindowsStore> windowsStore = std::make_shared<CountingWindowsStore>();
    std::shared_ptr<InMemoryFrontmostWindowStore> frontmostStore =
        std::make_shared<InMemoryFrontmostWindowStore>();
    int modelsMade = 0;
};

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
    EXPECT_EQ(modelsMade, 1);
    EXPECT_EQ(app.mainWindows(), (QList<MainWindow*>{first, second}));
    EXPECT_EQ(MainWindowRegistry::shared().window(), second);
    EXPECT_NE(&first->eventBus(), &second->eventBus());

    // The active main window is the frontmost one.
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frontmostStore->load().has_value(); }, 2000));
    EXPECT_EQ(frontmostStore->load(), FrontmostWindowMarker::main());
}

TEST_F(PelicarteApplicationGuiTest, GuidedTourUnderHelpAsksForTheTour) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const window = app.openMainWindow();
    QMenu* help = nullptr;
    for (QAction* const menu : window->menuBar()->actions())
        if (menu->text() == "&Help")
            help = menu->menu();
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(help->actions().isEmpty());
    EXPECT_EQ(help->actions().first()->text(), "Guided Tour");
    EXPECT_EQ(help->actions().last()->text(), "Check for Updates\u2026");
    QSignalSpy requests(&AppEventBus::shared(), &AppEventBus::showWelcomeTour);
    help->actions().first()->trigger();
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(PelicarteApplicationGuiTest, CheckForUpdatesIsDisabledWhileABannerOffersTheUpdate) {
    UpdateReadyModel model;
    QMenu help;
    int checks = 0;
    bool canCheck = true;
    QAction* const item =
        CheckForUpdatesMenuItem::addTo(help, model, {[&] { ++checks; }, [&] { return canCheck; }});
    EXPECT_EQ(item->text(), "Check for Updates\u2026");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(checks, 1);

    ASSERT_TRUE(model.updateReady("345", QString("2.1"), [] {}));
    EXPECT_FALSE(item->isEnabled());
    model.relaunchToInstall();
    EXPECT_FALSE(item->isEnabled());
    model.updaterDidAbort();
    EXPECT_TRUE(item->isEnabled());

    // The updater busy with a check: read again when the menu opens.
    canCheck = false;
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
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->objectName(), names[i]);
        EXPECT_EQ(windows[i]->findChildren<UpdateReadyBanner*>().size(), 1);
    }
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

    SessionWindowKey retitled = key;
    retitled.title.reset();
    EXPECT_EQ(app.openSessionWindow(retitled), window);
    EXPECT_EQ(app.sessionWindow(key.id()), window);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frontmostStore->load() == FrontmostWindowMarker::session(key.id()); }, 2000));

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.sessionWindow(key.id()); }, 2000));
    EXPECT_NE(app.openSessionWindow(key), nullptr);
}

// The pane's next session and its switcher ask its window to switch: a session window brings the
// other session's own window forward and keeps its own.
TEST_F(PelicarteApplicationGuiTest, ASessionWindowSwitchesByOpeningTheOtherSessionsWindow) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    SessionWindow* const window = app.openSessionWindow(key);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const SessionWindowKey other{key.serverId, QStringLiteral("review"), QStringLiteral("ci"),
                                 QStringLiteral("Review")};
    Q_EMIT window->eventBus().switchSession(
        {other.serverId, other.sessionName, other.socketName, other.title});
    SessionWindow* const opened = app.sessionWindow(other.id());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->key(), other);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.sessionWindow(key.id()), window);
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
    for (QWidget* control :
         QList<QWidget*>{&content.sidebarButton(), &pane.titleButton(), &pane.readingButton(),
                         &pane.overflowButton(), &content.collapseButton()})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->objectName().toStdString();
}

// The application's windows under openbox, which places a window that asks for no place of its
// own.
class WindowPlacementGuiTest : public testing::WithSuiteWindowManager<PelicarteApplicationGuiTest> {
};

// A new settings or session window opens over the main window, and where the last one of its kind
// was when it closed.
TEST_F(WindowPlacementGuiTest, NewWindowsOpenOverTheMainWindowThenWhereTheyLastWere) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const main = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->move(120, 60);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return main->frameGeometry().topLeft() == QPoint(120, 60); }));
    const auto centredOverMain = [&](QWidget* window) {
        const QPoint offset = window->frameGeometry().center() - main->frameGeometry().center();
        return offset.manhattanLength() <= 40;
    };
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
        const QPoint moved = window->frameGeometry().topLeft() + QPoint(70, 50);
        window->move(moved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == moved; }));
        const QPointer<QWidget> closing(window);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    }
    for (QWidget* const window :
         QList<QWidget*>{app.openSettingsWindow(), app.openSessionWindow(key)}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_FALSE(centredOverMain(window));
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
    EXPECT_EQ(modelsMade, 1);
    auto* const view = settings->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(settings->size(), withBar(settings, view->defaultSize()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == view->defaultSize(); }));
    EXPECT_EQ(view->tabs().currentIndex(), 0);
    EXPECT_EQ(app.openSettingsWindow(), settings);
    const QPointer<QWidget> open(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Escape closes it from wherever the focus is, a field of the Diagnostics tab included.
    view->tabs().setCurrentIndex(9);
    auto* const note = view->findChild<QLineEdit*>(QStringLiteral("reportNote"));
    ASSERT_NE(note, nullptr);
    note->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->hasFocus(); }));
    QTest::keyClick(note, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 2000));
    QWidget* const dispatch = app.openDispatchWindow();
    EXPECT_EQ(dispatch->size(), withBar(dispatch, PelicarteApplication::dispatchDefaultSize));
    EXPECT_EQ(dispatch->minimumSize(),
              withBar(dispatch, PelicarteApplication::dispatchMinimumContentSize));
    EXPECT_EQ(dispatch->windowTitle(), "Dispatch");
    EXPECT_EQ(app.openDispatchWindow(), dispatch);
    EXPECT_EQ(modelsMade, 1);
}

TEST_F(PelicarteApplicationGuiTest, TheDispatchWindowHandsRequestsToTheModelsDispatch) {
    // Records each request and its outcome in the model's history.
    class RecordingDispatch : public ShellFeatures {
    public:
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
        mutable QStringList requests;
    };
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
    EXPECT_EQ(requests, QStringList{"Fix the login page"});
    ASSERT_EQ(app.model().agentCommands().dispatchHistory().get().size(), 1);
    EXPECT_EQ(view->historyList()->rows().size(), 1);
}

TEST_F(PelicarteApplicationGuiTest, TheFirstWindowPassesTheAccessibilityAudit) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    MainWindow* const window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto audit = testing::auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(PelicarteApplicationGuiTest, QuittingRecordsTheOpenWindowsOnce) {
    PelicarteApplication app(std::make_shared<ShellFeatures>(), factory());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.openMainWindow()));
    AppModel& model = app.model();
    model.sessionWindows().recordOpenSessionWindow(key.serverId, key.sessionName, key.socketName,
                                                   key.title);
    const int savesBefore = windowsStore->saves;

    app.quit();
    app.quit();
    EXPECT_EQ(windowsStore->saves, savesBefore + 1);
    EXPECT_TRUE(model.sessionWindows().isTerminating());
    EXPECT_EQ(windowsStore->loadAll().size(), 1);
}

} // namespace
} // namespace pelicarte
