/*
 * Runs automatic steering end to end: an agent's menu is sampled over SSH, its screen goes to a
 * scripted gateway, and the option in the reply is sent back to the agent as a digit. Each sweep
 * refreshes the sessions, samples their states and waits until no steering or summary call is in
 * flight, so the checks that follow read finished results. Time passes for the model only when the
 * test moves fixture.now, which makes the settling time exact.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "fakes/FakeAIGateway.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using pelicarte::fakes::FakeAIGateway;

namespace steering_integration_test {

// Automatic steering against a real sshd, tmux and the stand-in agent at its numbered menu, with
// the gateway's stand-in answering and the model's clock moved by hand.
class SteeringIntegration : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        // Runs first because the agent is installed on the server the base suite provides.
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install();
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        // The gateway address and the sign-in are in place before makeModel(), so the model starts
        // out with both.
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        model = &makeModel();
        // Turns off automatic naming and filing, which keeps those two features out of the run.
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             false);
        model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, false);
    }

    // One status round, as the sampler runs it; waits for any steering call it started.
    void sweep() {
        // Discovery comes before sampling, so that a session just started is known when the states
        // are read.
        runTask(model->sessionDiscovery().refreshSessions(box.id));
        runTask(model->sessionDiscovery().sampleSessionStatuses(box.id));
        // One sample can start a steering call and a summary call, so both sets have to be empty.
        // If nothing was started, the condition holds at once.
        ASSERT_TRUE(StandInAgent::waitUntil([&] {
            return model->steering().steeringInFlight().get().isEmpty() &&
                   model->steeringTriggers().waitingSummaryInFlight().get().isEmpty();
        }));
    }
    QList<QJsonObject> steeringRequests() const {
        QList<QJsonObject> bodies;
        // Summary requests reach the same gateway, so only bodies with the steering use case are
        // kept. A body that isn't a JSON object parses to an empty one and is skipped.
        for (const auto& request : gateway.requests())
            if (const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                body.value("use_case") == "pelicarte_steering")
                bodies.append(body);
        return bodies;
    }

    FakeAIGateway gateway;
    StandInAgent agents{*server};
    // Points at the model made in SetUp() and is null before that.
    AppModel* model = nullptr;
};

TEST_F(SteeringIntegration, AutoSteerPicksTheMenuOptionOnceTheScreenSettled) {
    agents.start("steer");
    agents.control("steer", "menu");
    model->steeringAsking().updateSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    model->steeringAsking().updateSteeringConfig({box.id,
                                                  std::nullopt,
                                                  "steer",
                                                  SteeringMode::autoSteer,
                                                  SteeringPrompt::seedBuiltIn().id,
                                                  {},
                                                  {}});
    // The summary of the same stop reads its own members of the one scripted answer.
    const FakeAIGateway::Answer answer{FakeAIGateway::textReply(
        R"({"action": "submit", "text": "", "option": 2, "reason": "No keeps the file as it is",)"
        R"( "summary": "Asks to allow an edit."})")};
    // The same answer is queued several times, so it doesn't matter whether steering or the
    // summary asks first.
    gateway.script({answer, answer, answer});

    sweep();
    ASSERT_EQ(model->statusSampling().sessionStates().get().value({box.id, "steer", std::nullopt}),
              AwaitingState::agentAwaitingDecision);
    // The first sweep starts the settling time. 5900 ms later is still too early; another 100 ms
    // makes exactly 6000, and the call is due at that point, not after it.
    fixture.now = fixture.now.addMSecs(5900);
    sweep();
    EXPECT_TRUE(steeringRequests().isEmpty()) << "no call before 6 s";
    fixture.now = fixture.now.addMSecs(100);
    sweep();
    const QList<QJsonObject> asked = steeringRequests();
    ASSERT_EQ(asked.size(), 1) << model->steering()
                                      .steeringError(box.id, "steer", std::nullopt)
                                      .value_or("no error")
                                      .toStdString();
    const QString systemPrompt = asked[0].value("system_prompt").toString();
    EXPECT_EQ(systemPrompt, SteeringEngine::buildSystemPrompt(SteeringPrompt::seedBuiltIn().body,
                                                              {}, true, true, true));
    // The comparison above takes both sides from the same builder, so this one pins the start of
    // the prompt to literal text.
    EXPECT_TRUE(systemPrompt.startsWith(SteeringPrompt::seedBuiltIn().body + "\n\nIf the most"));
    EXPECT_TRUE(asked[0].value("user_content").toString().contains("1. Yes"));

    const QString key = PerSessionSteeringConfig::storageKey(box.id, std::nullopt, "steer");
    // The reply has to be both queued for sending and shown as the latest suggestion, with equal
    // contents.
    ASSERT_TRUE(model->steering().autoSubmitRequests().get().contains(key));
    EXPECT_EQ(model->steering().latestSteeringSuggestion(box.id, "steer", std::nullopt),
              model->steering().autoSubmitRequests().get().value(key));

    fixture.now = fixture.now.addSecs(30);
    sweep();
    EXPECT_EQ(steeringRequests().size(), 1) << "the same screen calls nothing";

    const auto taken = model->steeringAsking().consumeAutoSubmit(box.id, "steer", std::nullopt);
    // Both the request and its selection number are optional, so both are checked before the
    // number is used below.
    ASSERT_TRUE(taken && taken->selectionNumber);
    EXPECT_FALSE(model->steering().latestSteeringSuggestion(box.id, "steer", std::nullopt));
    EXPECT_EQ(runTask(model->agentCommands().sendSelectionDigit(box.id, "steer", std::nullopt,
                                                                int(*taken->selectionNumber))),
              SelectionDigitSendResult::sent);
    // Closes the loop: option 2 in the reply became selection number 2, was sent as a digit, and
    // the agent recorded that pick.
    EXPECT_EQ(agents.events("steer"), QStringList{"pick:2"});
}

} // namespace steering_integration_test
