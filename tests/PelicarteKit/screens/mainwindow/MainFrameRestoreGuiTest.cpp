#include "MainFrameRig.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionAliveness.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include "support/SshServerSuite.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::FrameWindow;
using testing::saveServers;
using namespace std::chrono_literals;

// Main windows over a model whose one server is a real sshd with tmux behind it.
class MainFrameRestoreGuiTest : public testing::SshServerSuite {
protected:
    void SetUp() override {
        box.hostname = server->host();
        box.port = server->port();
        box.username = server->keyUser();
        box.authMethod = ServerAuthMethod::importedKey(QStringLiteral("box-key"));
        saveServers(rig.model.savedServersService(), {box});
    }
    void TearDown() override { server->runAsKeyUser("tmux kill-server 2>/dev/null; true"); }

    static void prepare(testing::AppModelFixture& fixture) {
        fixture.secretStore->save(server->clientPrivateKey(), QStringLiteral("box-key"));
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [](std::shared_ptr<SecretStoring> secretStore,
                   std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false);
                });
    }
    // A window of the next launch reading the text the last one left in its storage.
    FrameWindow& relaunch() { return rig.open(slot); }
    QString savedText(const QString& session) const {
        return RestorableTerminalSelection{box.id, session, std::nullopt, std::nullopt}
            .encodedForSceneStorage();
    }

    testing::MainFrameRig rig{&MainFrameRestoreGuiTest::prepare};
    Server box = testing::namedServer(QStringLiteral("Box"));
    SceneTextSlot slot = SceneTextSlot::inMemory();
};

// The shown terminal is kept as the window shows it, and the next launch's window shows it again
// once the server says the session is alive.
TEST_F(MainFrameRestoreGuiTest, TheSavedTerminalReopensAfterRelaunch) {
    server->runAsKeyUser("tmux new-session -d -s keep");
    FrameWindow& first = rig.open(slot);
    Q_EMIT first.bus->openSession({box.id, "keep", std::nullopt, "Kept"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot.read() == savedText("keep"); }, 5000));
    rig.windows.clear();

    FrameWindow& next = relaunch();
    QSignalSpy finished(&next.detail(), &DetailContainerView::restoreAttemptFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(next.path(),
              QList{SidebarSelection::session({box.id, "keep", std::nullopt, std::nullopt})});
    EXPECT_EQ(next.focus->sessionName().get(), "keep");
    EXPECT_FALSE(next.detail().restoreAwaitingRetry());
}

TEST_F(MainFrameRestoreGuiTest, AKilledSessionClearsTheSavedText) {
    slot.write(savedText("gone"));
    FrameWindow& next = relaunch();
    QSignalSpy finished(&next.detail(), &DetailContainerView::restoreAttemptFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(finished.at(0).at(0).value<SessionAliveness>(), SessionAliveness::gone);
    EXPECT_EQ(slot.read(), QString());
    EXPECT_TRUE(next.path().isEmpty());
}

// A window closed while its restore asks the server: the answer finds the view gone and does
// nothing with it.
TEST_F(MainFrameRestoreGuiTest, AWindowClosedDuringTheCheckIsLeftAlone) {
    server->runAsKeyUser("tmux new-session -d -s keep");
    slot.write(savedText("keep"));
    relaunch();
    rig.windows.clear();
    QTest::qWait(3000);
    EXPECT_EQ(slot.read(), savedText("keep"));
}

// While the server cannot answer, the restore waits for the model's ticks: five retries at most,
// none 600 s after the first attempt, none for a server whose reconnects are paused.
class MainFrameRestoreWithoutServerGuiTest : public MainFrameRestoreGuiTest {};

TEST_F(MainFrameRestoreWithoutServerGuiTest, RetriesOnTicksWithinTheLimits) {
    server->stop();
    slot.write(savedText("keep"));
    FrameWindow& next = relaunch();
    DetailContainerView& detail = next.detail();
    QSignalSpy finished(&detail, &DetailContainerView::restoreAttemptFinished);
    // The first attempt may end before the spy is attached: wait for its outcome instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail.restoreAwaitingRetry(); }, 20000));
    const qsizetype first = finished.count();
    ServerConnections& connections = rig.model.serverConnectionsService();

    pelicarte::testing::pauseRetries(rig.model.serverConnectionsService(), box.id);
    connections.raiseConnectivityRecovery();
    EXPECT_EQ(detail.restoreRetriesMade(), 0);
    EXPECT_TRUE(detail.restoreAwaitingRetry());
    connections.resumeAutomaticRetries(box.id);

    for (int retry = 1; retry <= 5; ++retry) {
        pelicarte::testing::publishConnected(connections, box.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == first + retry; }, 20000));
        EXPECT_EQ(detail.restoreRetriesMade(), retry);
    }
    connections.raiseConnectivityRecovery();
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), first + 5);
    EXPECT_FALSE(detail.restoreAwaitingRetry());
    EXPECT_EQ(slot.read(), savedText("keep"));

    // A window of the next launch whose first tick comes after 600 s gives up at once.
    rig.windows.clear();
    FrameWindow& late = relaunch();
    QSignalSpy lateFinished(&late.detail(), &DetailContainerView::restoreAttemptFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.detail().restoreAwaitingRetry(); }, 20000));
    const qsizetype lateFirst = lateFinished.count();
    rig.now = rig.now.addSecs(600);
    connections.raiseConnectivityRecovery();
    QTest::qWait(300);
    EXPECT_EQ(lateFinished.count(), lateFirst);
    EXPECT_EQ(late.detail().restoreRetriesMade(), 0);
    server->start();
}

} // namespace
} // namespace pelicarte
