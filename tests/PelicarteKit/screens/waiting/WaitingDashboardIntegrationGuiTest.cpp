#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingCardGrid.h"
#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"
#include "PelicarteKit/screens/waiting/WaitingForYouSummaryView.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include "support/SshServer.h"
#include "support/StandInAgent.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::saveServers;
using testing::SshServer;
using testing::StandInAgent;

// The dashboard over a model whose real sampler reads two loopback sshds' tmux sessions, where the
// stand-in agents show the screens of a decision prompt, a finished turn and work under way.
class WaitingDashboardIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (SshServer*& server : servers) {
            server = new SshServer();
            server->start();
            StandInAgent(*server).install();
        }
    }
    static void TearDownTestSuite() {
        for (SshServer*& server : servers) {
            delete server;
            server = nullptr;
        }
    }
    void SetUp() override {
        fixture.useWallClock();
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [](std::shared_ptr<SecretStoring> secretStore,
                   std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false);
                });
        QList<Server> saved;
        for (int i = 0; i < 2; ++i) {
            const QString key = QStringLiteral("dashboard-key-%1").arg(i);
            fixture.secretStore->save(servers[i]->clientPrivateKey(), key);
            Server server = testing::namedServer(QStringLiteral("Box %1").arg(i));
            server.hostname = servers[i]->host();
            server.port = servers[i]->port();
            server.username = servers[i]->keyUser();
            server.authMethod = ServerAuthMethod::importedKey(key);
            saved.append(server);
        }
        model = &fixture.make();
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             false);
        model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, false);
        saveServers(model->savedServersService(), saved);
        boxes = saved;
    }
    void TearDown() override {
        view.reset();
        fixture.model.reset();
        for (SshServer* server : servers)
            server->runAsKeyUser("for s in \"$TMUX_TMPDIR\"/tmux-$(id -u)/*; do [ -e \"$s\" ] && "
                                 "tmux -S \"$s\" kill-server; done; true");
    }
    // One status round of a server, as the sampler runs it.
    void sweep(int index) {
        testing::runTask(model->sessionDiscoveryService().refreshSessions(boxes[index].id));
        testing::runTask(model->sessionDiscoveryService().sampleSessionStatuses(boxes[index].id));
        QCoreApplication::processEvents();
    }
    QStringList cardNames() const {
        QStringList names;
        for (const WaitingCard* card : view->gridPage().grid().cards())
            names << card->ref().sessionName;
        return names;
    }

    static inline SshServer* servers[2] = {nullptr, nullptr};
    testing::AppModelFixture fixture;
    AppModel* model = nullptr;
    QList<Server> boxes;
    WindowEventBus bus;
    std::unique_ptr<WaitingForYouSummaryView> view;
};

TEST_F(WaitingDashboardIntegration, TheRealSamplerFillsTheGridAndAStoppedServerTurnsStale) {
    StandInAgent first(*servers[0]);
    StandInAgent second(*servers[1]);
    first.start(QStringLiteral("decide"));
    first.control(QStringLiteral("decide"), QStringLiteral("menu"));
    first.start(QStringLiteral("done-here"));
    second.start(QStringLiteral("done-there"));
    second.start(QStringLiteral("working"));
    second.control(QStringLiteral("working"), QStringLiteral("busy"));

    WaitingCardEnvironment environment = waitingCardServices(*model, bus);
    environment.animated = false;
    view = std::make_unique<WaitingForYouSummaryView>(
        environment,
        WaitingForYouSummaryView::Sources{.groups = model->sessionGroups(),
                                          .groupInputs = SessionGroupInputs::of(*model),
                                          .preferences = model->preferences(),
                                          .preferencesAsking = model->preferencesAsking(),
                                          .focusRun = model->focusRun()});
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->gridPage().header().subtitle(), "Nothing needs you right now.");

    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        sweep(0);
        sweep(1);
        return cardNames().size() == 3;
    })) << cardNames().join(',').toStdString();
    EXPECT_EQ(cardNames().first(), "decide");
    EXPECT_TRUE(cardNames().contains("done-here"));
    EXPECT_TRUE(cardNames().contains("done-there"));
    EXPECT_EQ(view->gridPage().header().subtitle(),
              "3 sessions need your input — 1 blocked on a prompt, 2 idle and ready.");
    EXPECT_TRUE(view->picker().isVisible());
    EXPECT_EQ(view->findChild<StaleSnapshotBanner*>()->isVisible(), false);

    servers[1]->stopWithSessions();
    for (int miss = 0; miss < 3; ++miss)
        sweep(1);
    ASSERT_TRUE(StandInAgent::waitUntil(
        [&] { return model->staleSnapshots().staleSnapshotSince().get().contains(boxes[1].id); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->findChild<StaleSnapshotBanner*>()->isVisible());
    servers[1]->start();
}

} // namespace
} // namespace pelicarte
