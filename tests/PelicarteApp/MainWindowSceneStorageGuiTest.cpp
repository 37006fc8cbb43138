#include "FixtureAppModels.h"

#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"
#include "PelicarteKit/shell/WindowSceneStorage.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"

#include "support/RunTask.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The application with its landed main-window frame over a real sshd and tmux, its windows
// keeping their texts in the process's standard defaults as the application does; openbox manages
// the windows.
class MainWindowSceneStorageGuiTest : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.servers->saveAll({box});
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
        fixture.dependencies.openSessionWindowsStore = sessionWindowsStore;
        forgetStoredWindows();
    }
    void TearDown() override {
        ModelOverSshd::TearDown();
        forgetStoredWindows();
    }

    static void forgetStoredWindows() {
        DefaultsStore& defaults = *DefaultsStore::standard();
        for (const int slot : WindowSceneStorage::storedSlots(defaults))
            defaults.remove(QStringLiteral("mainWindows/") + QString::number(slot));
    }

    std::unique_ptr<PelicarteApplication> launch() {
        auto app = std::make_unique<PelicarteApplication>(
            std::make_shared<AppFeatures>(),
            std::make_shared<FixtureAppModels>(fixture.dependencies));
        app->delegate().applicationDidFinishLaunching();
        app->model().preferencesAsking().markWelcomeTourSeen();
        return app;
    }

    static MainWindow* shown(MainWindow* window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    static DetailContainerView& detail(MainWindow* window) {
        return window->findChild<RootView*>()->detail();
    }
    // The terminal the window of that slot keeps for the next launch.
    static QString stored(int slot) {
        return DefaultsStore::standard()
            ->string(QStringLiteral("mainWindows/%1/").arg(slot) +
                     RestorableTerminalSelection::sceneStorageKey)
            .value_or(QString());
    }
    QString savedText(const QString& session) const {
        return RestorableTerminalSelection{box.id, session, std::nullopt, std::nullopt}
            .encodedForSceneStorage();
    }
    // The session list the windows asked for has come, with its follow-up sweep of the panes'
    // folders unless told otherwise, so no command of the model is left running when the
    // application ends.
    void waitForTheSessionList(PelicarteApplication& app, int sessions = 2,
                               bool swept = true) const {
        AppModel& model = app.model();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model.sessionDirectory().sessionsByServerId().get().value(box.id).size() ==
                           sessions &&
                       (!swept || model.statusSampling().sessionWorkingDirs().get().contains(
                                      SessionStateKey{box.id, "kept", std::nullopt}));
            },
            20'000));
    }
    static void openIn(MainWindow* window, const SessionNavigationTarget& target) {
        Q_EMIT window->eventBus().openSession(target);
    }
    // Two main windows, on "kept" and "closed", each stored; gives the second, or null when they
    // were not stored.
    MainWindow* showKeptAndClosed(PelicarteApplication& app) const {
        MainWindow* const first = shown(app.openMainWindow());
        MainWindow* const second = shown(app.openMainWindow());
        openIn(first, {box.id, "kept", std::nullopt, std::nullopt});
        openIn(second, {box.id, "closed", std::nullopt, std::nullopt});
        const bool bothStored = QTest::qWaitFor(
            [&] { return stored(0) == savedText("kept") && stored(1) == savedText("closed"); },
            10'000);
        return bothStored ? second : nullptr;
    }
    SessionWindowKey apart() const { return {box.id, "apart", std::nullopt, "apart"}; }
    QStringList storedSessionWindows() const {
        QStringList names;
        for (const OpenSessionWindow& window : sessionWindowsStore->loadAll())
            names << window.sessionName;
        return names;
    }

    // Runs the application's event loop, as the process does, from the step until it ends;
    // false when it did not end in time.
    static bool runLoopUntilQuit(const std::function<void()>& step) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        deadline.start(20'000);
        QTimer::singleShot(0, step);
        return QApplication::exec() == 0;
    }
    // The next launch, with its first main windows back on their terminals.
    std::unique_ptr<PelicarteApplication> relaunchShowing(const QStringList& sessions) {
        auto app = launch();
        for (const QString& session : sessions) {
            MainWindow* const window = shown(app->openMainWindow());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return window->focus().sessionName().get() == session; }, 20'000))
                << session.toStdString();
        }
        return app;
    }

    std::shared_ptr<InMemoryOpenSessionWindowsStore> sessionWindowsStore =
        std::make_shared<InMemoryOpenSessionWindowsStore>();
};

// A window the user closes forgets its terminal, so New Window opens empty; the window still open
// at Quit reopens its terminal at the next launch.
TEST_F(MainWindowSceneStorageGuiTest, ClosedWindowsForgetTheirTerminalAndQuitKeepsTheOthers) {
    server->runAsKeyUser("tmux new-session -d -s kept && tmux new-session -d -s closed");
    {
        auto app = launch();
        MainWindow* const second = showKeptAndClosed(*app);
        ASSERT_TRUE(second);

        const QPointer<MainWindow> closing(second);
        second->close();
        // Forgotten as the window closes, before its views are taken down.
        EXPECT_EQ(stored(1), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 5000));
        EXPECT_EQ(WindowSceneStorage::storedSlots(*DefaultsStore::standard()), QList<int>{0});
        EXPECT_EQ(stored(0), savedText("kept"));

        // New Window takes the freed slot and finds nothing to reopen.
        MainWindow* const fresh = shown(app->openMainWindow());
        QSignalSpy restores(&detail(fresh), &DetailContainerView::restoreAttemptFinished);
        // A check of our own that starts later than any restore the new window might have begun.
        EXPECT_EQ(testing::runTask(app->model().sessionDiscoveryService().sessionAliveness(
                      box.id, "closed", std::nullopt)),
                  SessionAliveness::alive);
        QTest::qWait(300);
        EXPECT_EQ(restores.count(), 0);
        EXPECT_TRUE(detail(fresh).detailPath().isEmpty());
        EXPECT_FALSE(fresh->focus().sessionName().get().has_value());
        waitForTheSessionList(*app);
        app->quit();
    }
    EXPECT_EQ(stored(0), savedText("kept"));

    auto relaunched = launch();
    MainWindow* const window = shown(relaunched->openMainWindow());
    QSignalSpy restores(&detail(window), &DetailContainerView::restoreAttemptFinished);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->focus().sessionName().get() == "kept"; }, 20'000));
    EXPECT_EQ(detail(window).detailPath(),
              QList{SidebarSelection::session({box.id, "kept", std::nullopt, std::nullopt})});
    waitForTheSessionList(*relaunched);
    relaunched->quit();
}

// Quit closes the windows one after another while the event loop runs; each keeps what it shows.
TEST_F(MainWindowSceneStorageGuiTest, QuitKeepsTheTerminalOfEveryWindow) {
    server->runAsKeyUser("tmux new-session -d -s kept && tmux new-session -d -s closed && "
                         "tmux new-session -d -s apart");
    {
        auto app = launch();
        MainWindow* const second = showKeptAndClosed(*app);
        ASSERT_TRUE(second);
        // With three sessions the sweep of the panes' folders does not always come.
        waitForTheSessionList(*app, 3, false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->openSessionWindow(apart())));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return storedSessionWindows() == QStringList{"apart"}; }));
        ASSERT_TRUE(runLoopUntilQuit([&] { app->quit(); }));
    }
    EXPECT_EQ(stored(0), savedText("kept"));
    EXPECT_EQ(stored(1), savedText("closed"));
    EXPECT_EQ(storedSessionWindows(), QStringList{"apart"});

    auto relaunched = relaunchShowing({"kept", "closed"});
    testing::runTask(relaunched->model().sessionDiscoveryService().refreshSessions(box.id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return relaunched->sessionWindow(apart().id()); }, 10'000));
    waitForTheSessionList(*relaunched, 3, false);
    relaunched->quit();
}

// Closing the last window quits the application, which keeps what that window showed; a window
// closed before it is forgotten.
TEST_F(MainWindowSceneStorageGuiTest, ClosingTheLastWindowQuitsAndKeepsItsTerminal) {
    server->runAsKeyUser("tmux new-session -d -s kept && tmux new-session -d -s apart");
    {
        auto app = launch();
        MainWindow* const window = shown(app->openMainWindow());
        openIn(window, {box.id, "kept", std::nullopt, std::nullopt});
        SessionWindow* const session = app->openSessionWindow(apart());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(session));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(0) == savedText("kept"); }, 10'000));
        waitForTheSessionList(*app, 2);
        // The main window closes once the session window is gone.
        QObject::connect(session, &QObject::destroyed, window, &QWidget::close,
                         Qt::QueuedConnection);
        ASSERT_TRUE(runLoopUntilQuit([&] { session->close(); }));
        EXPECT_TRUE(app->model().sessionWindowsService().isTerminating());
    }
    EXPECT_EQ(stored(0), savedText("kept"));
    EXPECT_EQ(storedSessionWindows(), QStringList());

    auto relaunched = relaunchShowing({"kept"});
    waitForTheSessionList(*relaunched, 2);
    relaunched->quit();
}

// The title names what the window shows: the sidebar's title at the root, a destination's title,
// a terminal's label, and the destination again once the terminal goes.
TEST_F(MainWindowSceneStorageGuiTest, TheTitleFollowsTheRoute) {
    server->runAsKeyUser("tmux new-session -d -s kept && tmux new-session -d -s closed");
    auto app = launch();
    MainWindow* const window = shown(app->openMainWindow());
    const QString sidebarTitle = window->findChild<RootView*>()->sidebar()->navigationTitle();
    EXPECT_TRUE(sidebarTitle.startsWith("Sessions in ")) << sidebarTitle.toStdString();
    EXPECT_EQ(window->windowTitle(), sidebarTitle);

    Q_EMIT window->eventBus().openSidebar(
        WindowRequestInfo::selection(SidebarSelection::waitingForYouSummary()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "Waiting for you"; }, 5000))
        << window->windowTitle().toStdString();
    QTest::qWait(300);
    // The screen, so that the window manager's frame shows the title.
    testing::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                            "main-window-title-waiting-for-you");
    // The sidebar titles the window on its own changes: the destination's title stays.
    window->setWindowTitle(sidebarTitle);
    EXPECT_EQ(window->windowTitle(), "Waiting for you");

    openIn(window, {box.id, "kept", std::nullopt, std::nullopt});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->focus().sessionName().get() == "kept"; }, 20'000));
    const QString label =
        app->model().sessionLabels().displayLabel(box.id, "kept", std::nullopt, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == label; }, 5000))
        << window->windowTitle().toStdString();

    DetailContainerView& column = detail(window);
    while (!column.detailPath().isEmpty())
        column.goBack();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == sidebarTitle; }, 5000))
        << window->windowTitle().toStdString();
    waitForTheSessionList(*app);
    app->quit();
}

} // namespace
} // namespace pelicarte
