/*
 * Starts terminal panes with a saved password login and checks when the owner is asked to confirm
 * its use. startPane passes the model's credential gate to each pane, and the question arrives in
 * the ownerAuthorization callback, which records the reason and answers with confirms. A test
 * therefore sets confirms before it starts a pane.
 */
#include "../model/LoopbackPanes.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/screens/pane/PaneSessionNeighbours.h"
#include "PelicarteKit/screens/pane/SpeechPlayer.h"

#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/SecretServiceBus.h"
#include "support/model/ModelOverSshd.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_credential_gate_integration_test {

const QString passwordAccount = QStringLiteral("gate-test-password");

// Terminal panes on the loopback sshd's password account, whose password lives in a real
// Secret Service; the owner's answers come from the test.
class CredentialGateIntegration : public ModelOverSshd {
protected:
    // Hides the base suite's setup, so that one is called explicitly. The tmux session is made
    // once and serves the panes of all tests.
    static void SetUpTestSuite() {
        SshServer::ensurePasswordAccount();
        SshServerSuite::SetUpTestSuite();
        server->runAsPasswordUser(QStringLiteral("tmux new-session -d -s gate"));
    }

    void SetUp() override {
        // The base builds the fixture first; the real store and the callback must be in it before
        // makeModel builds the model from it.
        ModelOverSshd::SetUp();
        fixture.dependencies.secretStore = std::make_shared<SecretStore>();
        fixture.ownerAuthorization = [this](QString reason) -> QCoro::Task<bool> {
            reasons.append(reason);
            co_return confirms;
        };
        loop = passwordServer(QStringLiteral("Loop"), passwordAccount);
        makeModel({loop});
    }

    // A pane whose neighbours are the pane view's, over the model's gate.
    TerminalSessionModel& startPane() {
        AppModel& model = *fixture.model;
        // Built on first use because it needs the model's gate, then shared by later panes.
        if (!neighbours)
            neighbours.emplace(model.credentialGateAsking(), model.sessionViewingAsking(),
                               model.statusSampling(), fixture.log, SpeechPlayer::shared());
        return panes.start(model, loop.id, QStringLiteral("gate"), *neighbours);
    }

    // Members are destroyed in reverse order, so the panes go before the neighbours they refer to,
    // and the bus goes last of these.
    SecretServiceBus bus;
    std::optional<PaneSessionNeighbours> neighbours;
    LoopbackPanes panes{fixture.log};
    Server loop;
    QStringList reasons;
    bool confirms = true;
};

TEST_F(CredentialGateIntegration, TheFirstPaneAsksOnceAndTheSecondConnectsSilently) {
    TerminalSessionModel& first = startPane();
    EXPECT_EQ(reasons, QStringList{"Connect to Loop using this saved server login."});
    EXPECT_EQ(first.startupError().get(), std::nullopt);
    EXPECT_TRUE(first.channel()) << server->log().toStdString();

    // Same model, same gate: the earlier yes has to cover this pane.
    TerminalSessionModel& second = startPane();
    EXPECT_EQ(reasons.size(), 1) << "confirmed once for the run";
    EXPECT_EQ(second.startupError().get(), std::nullopt);
    EXPECT_TRUE(second.channel());
}

TEST_F(CredentialGateIntegration, ARefusalFailsThePaneAndTheNextStartAsksAgain) {
    confirms = false;
    TerminalSessionModel& refused = startPane();
    EXPECT_FALSE(refused.channel());
    ASSERT_TRUE(refused.startupError().get());
    EXPECT_TRUE(refused.startupError().get()->contains(
        QLatin1String("That wasn't confirmed, so Pelicarte did not connect.")))
        << refused.startupError().get()->toStdString();

    confirms = true;
    TerminalSessionModel& again = startPane();
    // The refusal was not remembered, so the second start asked anew and the count is 2.
    EXPECT_EQ(reasons.size(), 2);
    EXPECT_TRUE(again.channel());
}

} // namespace app_model_credential_gate_integration_test
