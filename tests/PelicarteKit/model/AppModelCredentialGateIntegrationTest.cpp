#include "AppModelFixture.h"
#include "LoopbackPanes.h"

#include "PelicarteKit/model/CredentialGate.h"
#include "PelicarteKit/model/SessionDirectory.h"

#include "PelicarteCore/persistence/KeychainStore.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/SecretServiceBus.h"
#include "support/SshServer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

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

    CredentialGateIntegration() {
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

    // A pane whose stored-credential seam is the model's gate, as the pane view wires it.
    TerminalSessionModel& startPane() {
        AppModel* const model = fixture.model.get();
        TerminalSessionSeams seams;
        seams.authorizeStoredCredentialAccess = [model](Server saved) {
            return model->credentialGate().authorizeStoredCredentialAccessBeforeConnection(
                std::move(saved));
        };
        return panes.start(*model, server.id, QStringLiteral("gate"), std::move(seams));
    }

    static QString user;
    static SshServer* sshd;
    SecretServiceBus bus;
    AppModelFixture fixture;
    LoopbackPanes panes{fixture.log};
    Server server;
    QStringList reasons;
    bool confirms = true;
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
