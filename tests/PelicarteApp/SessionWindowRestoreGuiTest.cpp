/*
 * Opens three session windows in one application, quits it, ends one tmux session, and checks what
 * a second application brings back. What passes between the two runs is held by the fixture: the
 * server, the saved server list and the window stores. The stores therefore have to be in the
 * dependencies before the first launch. Connecting, activating and restoring finish later on the
 * event loop, so the test waits for each of them instead of checking at once.
 */
#include "FixtureAppModels.h"

#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"

#include "support/RunTask.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Two runs of the application against one real sshd and tmux, sharing their stores as two
// launches share their files; openbox manages the windows.
class SessionWindowRestoreGuiTest : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.servers->saveAll({box});
        fixture.dependencies.openSessionWindowsStore = windowsStore;
        fixture.dependencies.frontmostWindowStore = frontmostStore;
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
    }

    // Each call builds a new application and new models over the same dependencies, so a second
    // launch knows the first one only through what was stored.
    std::unique_ptr<PelicarteApplication> launch() {
        return std::make_unique<PelicarteApplication>(
            std::make_shared<ShellFeatures>(),
            std::make_shared<FixtureAppModels>(fixture.dependencies));
    }
    // Built from the name and the fixed box alone, so the second run can look up a window of the
    // first by computing its id afresh.
    SessionWindowKey key(const QString& name) const {
        return {box.id, name, std::nullopt, name.toUpper()};
    }
    // A null window gives false at once. Otherwise the event loop runs for up to 20 s, as the
    // channel appears only when the connection is up.
    static bool attached(SessionWindow* window) {
        return window &&
               QTest::qWaitFor(
                   [&] { return window->content().pane().sessionModel().channel() != nullptr; },
                   20'000);
    }

    // The fixture shares ownership, so the stored windows outlive the first application, which is
    // destroyed at the end of its block.
    std::shared_ptr<InMemoryOpenSessionWindowsStore> windowsStore =
        std::make_shared<InMemoryOpenSessionWindowsStore>();
    std::shared_ptr<InMemoryFrontmostWindowStore> frontmostStore =
        std::make_shared<InMemoryFrontmostWindowStore>();
};

TEST_F(SessionWindowRestoreGuiTest, QuitWithTwoWindowsThenRelaunchReopensTheLiveOnesFrontLast) {
    server->runAsKeyUser("tmux new-session -d -s alpha && tmux new-session -d -s beta && "
                         "tmux new-session -d -s gamma");
    {
        auto first = launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first->openMainWindow()));
        testing::runTask(first->model().sessionDiscoveryService().refreshSessions(box.id));
        SessionWindow* const alpha = first->openSessionWindow(key("alpha"));
        SessionWindow* const gamma = first->openSessionWindow(key("gamma"));
        SessionWindow* const beta = first->openSessionWindow(key("beta"));
        ASSERT_TRUE(attached(alpha));
        ASSERT_TRUE(attached(gamma));
        ASSERT_TRUE(attached(beta));
        beta->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(beta));
        // Being active on the screen is not enough: the marker must have reached the store before
        // quit(), as the second run reads from there which window belongs in front.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return frontmostStore->load() == FrontmostWindowMarker::session(key("beta").id());
            },
            3000));
        first->quit();
    }
    // Quitting must leave the entries in place; a quit that counted as closing each window would
    // leave nothing to reopen.
    EXPECT_EQ(windowsStore->loadAll().size(), 3);
    // One session ends while the application is not running.
    server->runAsKeyUser("tmux kill-session -t gamma");

    auto second = launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second->openMainWindow()));
    testing::runTask(second->model().sessionDiscoveryService().refreshSessions(box.id));
    SessionWindow* alpha = nullptr;
    SessionWindow* beta = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            alpha = second->sessionWindow(key("alpha").id());
            beta = second->sessionWindow(key("beta").id());
            return alpha && beta;
        },
        10'000));
    // Checked only after the other two are back, so a missing gamma is not just a restore that has
    // yet to start.
    EXPECT_EQ(second->sessionWindow(key("gamma").id()), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == beta; }, 5000));
    EXPECT_TRUE(attached(alpha));
    EXPECT_TRUE(attached(beta));
    QTest::qWait(500);
    testing::keepScreenshot(beta->grab().toImage(), "session-window-restored");
    second->quit();
}

} // namespace
} // namespace pelicarte
