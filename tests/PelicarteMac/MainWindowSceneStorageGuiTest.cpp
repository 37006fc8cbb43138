#include "PelicarteMac/AppFeatures.h"
#include "PelicarteMac/MainWindow.h"
#include "PelicarteMac/PelicarteMacApp.h"

#include "PelicarteKit/mainwindow/RootView.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/shell/WindowFocus.h"
#include "PelicarteKit/shell/WindowSceneStorage.h"

#include "support/RunTask.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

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

    std::unique_ptr<PelicarteMacApp> launch() {
        auto app = std::make_unique<PelicarteMacApp>(
            appFeatures(), [this] { return std::make_unique<AppModel>(fixture.dependencies); });
        app->delegate().applicationDidFinishLaunching();
        app->model().preferences().markWelcomeTourSeen();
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
    // The session list the windows asked for has come with its follow-up sweep of the panes'
    // folders, so no command of the model is left running when the application ends.
    void waitForTheSessionList(PelicarteMacApp& app) const {
        AppModel& model = app.model();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model.sessionDirectory().sessionsByServerId.get().value(box.id).size() ==
                           2 &&
                       model.statusSampling().sessionWorkingDirs.get().contains(
                           SessionStateKey{box.id, "kept", std::nullopt});
            },
            20'000));
    }
    static void openIn(MainWindow* window, const SessionNavigationTarget& target) {
        Q_EMIT window->eventBus().openSession(target);
    }
};

// A window the user closes forgets its terminal, so New Window opens empty; the window still open
// at Quit reopens its terminal at the next launch.
TEST_F(MainWindowSceneStorageGuiTest, ClosedWindowsForgetTheirTerminalAndQuitKeepsTheOthers) {
    server->runAsKeyUser("tmux new-session -d -s kept && tmux new-session -d -s closed");
    {
        auto app = launch();
        MainWindow* const first = shown(app->openMainWindow());
        MainWindow* const second = shown(app->openMainWindow());
        openIn(first, {box.id, "kept", std::nullopt, std::nullopt});
        openIn(second, {box.id, "closed", std::nullopt, std::nullopt});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stored(0) == savedText("kept") && stored(1) == savedText("closed"); },
            10'000));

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
        EXPECT_EQ(testing::runTask(app->model().sessionDiscovery().sessionAliveness(
                      box.id, "closed", std::nullopt)),
                  SessionAliveness::alive);
        QTest::qWait(300);
        EXPECT_EQ(restores.count(), 0);
        EXPECT_TRUE(detail(fresh).detailPath().isEmpty());
        EXPECT_FALSE(fresh->focus().sessionName().has_value());
        waitForTheSessionList(*app);
        app->quit();
    }
    EXPECT_EQ(stored(0), savedText("kept"));

    auto relaunched = launch();
    MainWindow* const window = shown(relaunched->openMainWindow());
    QSignalSpy restores(&detail(window), &DetailContainerView::restoreAttemptFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->focus().sessionName() == "kept"; }, 20'000));
    EXPECT_EQ(detail(window).detailPath(),
              QList{SidebarSelection::session({box.id, "kept", std::nullopt, std::nullopt})});
    waitForTheSessionList(*relaunched);
    relaunched->quit();
}

} // namespace
} // namespace pelicarte
