#include "AppModelFixture.h"
#include "ManualSleeper.h"

#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/pane/PaneTestSupport.h"
#include "PelicarteKit/pane/TerminalSessionModel.h"

#include "PelicarteCore/persistence/KeychainStore.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/SecretServiceBus.h"
#include "support/SshServer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_credential_gate_integration_test {

const QString passwordAccount = QStringLiteral("gate-test-password");

// Terminal panes on the loopback sshd's password account, whose password lives in a real
// Secret Service; the owner's answers come from the test.
class CredentialGateIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        user = SshServer::ensurePasswordAccount();
        sshd = new SshServer();
        sshd->start();
        sshd->runAsPasswordUser(QStringLiteral("tmux new-session -d -s gate"));
    }
    static void TearDownTestSuite() {
        delete sshd;
        sshd = nullptr;
    }

    CredentialGateIntegration() : sleeper(clock) {
        fixture.dependencies.keychain = std::make_shared<KeychainStore>();
        fixture.dependencies.keychain->save(SshServer::accountPassword().toUtf8(), passwordAccount);
        fixture.dependencies.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            reasons.append(reason);
            co_return confirms;
        };
        fixture.make();
        server = namedServer(QStringLiteral("Loop"));
        server.hostname = sshd->host();
        server.port = sshd->port();
        server.username = user;
        server.authMethod = ServerAuthMethod::password(passwordAccount);
        fixture.model->sessionDirectory().servers.set({server});
    }
    ~CredentialGateIntegration() override { panes.clear(); }

    // A pane whose stored-credential seam is the model's gate, as the pane view wires it.
    TerminalSessionModel& startPane() {
        TerminalSessionModel::Dependencies dependencies;
        dependencies.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms};
        dependencies.log = &fixture.log;
        dependencies.sleep = sleeper.function();
        dependencies.clock = [this] { return clock; };
        AppModel* const model = fixture.model.get();
        dependencies.seams.authorizeStoredCredentialAccess = [model](Server saved) {
            return model->authorizeStoredCredentialAccessBeforeConnection(std::move(saved));
        };
        panes.push_back(std::make_unique<TerminalSessionModel>(std::move(dependencies)));
        TerminalSessionModel& pane = *panes.back();
        pane.attachRenderer(&renderers.emplace_back());
        TerminalSessionModel::SessionStart start;
        start.serverId = server.id;
        start.sessionName = QStringLiteral("gate");
        runTask(pane.start(start, fixture.model.get()));
        return pane;
    }

    static QString user;
    static SshServer* sshd;
    SecretServiceBus bus;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    ManualSleeper sleeper;
    AppModelFixture fixture;
    Server server;
    QStringList reasons;
    bool confirms = true;
    std::list<EngineRenderer> renderers;
    std::vector<std::unique_ptr<TerminalSessionModel>> panes;
};

QString CredentialGateIntegration::user;
SshServer* CredentialGateIntegration::sshd = nullptr;


TEST_F(CredentialGateIntegration, TheFirstPaneAsksOnceAndTheSecondConnectsSilently) {
    TerminalSessionModel& first = startPane();
    EXPECT_EQ(reasons, QStringList{"Connect to Loop using this saved server login."});
    EXPECT_EQ(first.startupError.get(), std::nullopt);
    EXPECT_TRUE(first.channel()) << sshd->log().toStdString();

    TerminalSessionModel& second = startPane();
    EXPECT_EQ(reasons.size(), 1) << "confirmed once for the run";
    EXPECT_EQ(second.startupError.get(), std::nullopt);
    EXPECT_TRUE(second.channel());
}

TEST_F(CredentialGateIntegration, ARefusalFailsThePaneAndTheNextStartAsksAgain) {
    confirms = false;
    TerminalSessionModel& refused = startPane();
    EXPECT_FALSE(refused.channel());
    ASSERT_TRUE(refused.startupError.get());
    EXPECT_TRUE(refused.startupError.get()->contains(
        QLatin1String("That wasn't confirmed, so Pelicarte did not connect.")))
        << refused.startupError.get()->toStdString();

    confirms = true;
    TerminalSessionModel& again = startPane();
    EXPECT_EQ(reasons.size(), 2);
    EXPECT_TRUE(again.channel());
}

} // namespace app_model_credential_gate_integration_test
