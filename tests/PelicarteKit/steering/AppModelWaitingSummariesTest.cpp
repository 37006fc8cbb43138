/*
 * Tests the waiting summaries and the choice of steering mode without a gateway. Steering and its
 * triggers are built by hand over the sampling of a signed-in model, with a chat client and a
 * runner under the test's control. Unless the client is held, its reply has landed by the time the
 * call returns, so the tests check results at once and need no waiting. Cooldowns follow
 * fixture.now.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringRun.h"
#include "PelicarteKit/steering/SteeringRunning.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include "support/HeldChatClient.h"
#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::HeldChatClient;

namespace app_model_waiting_summaries_test {

// Records the runs of the automatic road.
class RecordedRuns final : public SteeringRunning {
public:
    // Only keeps the run and carries nothing out, so no suggestion or submission comes of it.
    // Tests look at what would have been run and how often.
    void run(SteeringRun run) override { runs.append(std::move(run)); }
    QList<SteeringRun> runs;
};

// The screen text as the whole request, read back as the summary.
class PlainRequests final : public WaitingSummaryRequests {
public:
    explicit PlainRequests(std::shared_ptr<HeldChatClient> chat) : m_chat(std::move(chat)) {}
    // Hands out the client whatever the state of the sign-in, so a request withheld when signed
    // out was stopped by the triggers and not here.
    std::shared_ptr<OpenAIChatClienting> chat() override { return m_chat; }
    QString systemPrompt(bool) const override { return QStringLiteral("Summarize the decision."); }
    // Ignores the context, so a second request for the same screen comes from the triggers' own
    // comparison and not from different request text.
    QString userContent(const QString& scrollbackTail, bool, const QString&) const override {
        return scrollbackTail;
    }
    // Accepts any reply, so the case of an unreadable one doesn't arise in these tests.
    std::optional<WaitingDecisionSummary> decode(const QString& reply) const override {
        return WaitingDecisionSummary{reply, {}, {}, std::nullopt};
    }

private:
    const std::shared_ptr<HeldChatClient> m_chat;
};

// The steering and its triggers built alone over the model's sampling: the runs are recorded and
// the summarizer reads the reply as the summary.
class AppModelWaitingSummariesTest : public ::testing::Test {
protected:
    // Static because it runs as the initializer of model, when most members don't exist yet. It
    // signs in before the model is made.
    static AppModel& signedInModel(AppModelFixture& fixture) {
        fixture.gateway.signIn();
        return fixture.make();
    }
    void sample(AwaitingState state, const QString& screen) {
        // The call below is given no screen; the triggers read it from the status sampling, so it
        // has to be noted first.
        model->statusSamplingService().noteScrollbackTail(session, screen);
        triggers.ensureWaitingDecisionSummary(session.serverId, session.sessionName,
                                              session.socketName, state);
    }
    // Builds the configuration from scratch each time, so an argument left out resets that setting
    // instead of keeping its old value.
    void setConfig(SteeringMode mode, const QString& context = {},
                   std::optional<QUuid> promptId = std::nullopt) {
        PerSessionSteeringConfig config;
        config.serverId = session.serverId;
        config.sessionName = session.sessionName;
        config.mode = mode;
        config.context = context;
        config.promptId = promptId;
        steering.updateSteeringConfig(config);
    }
    QHash<QString, WaitingDecisionSummary> summaries() const {
        return triggers.waitingDecisionSummaries().get();
    }

    // The order of the members from here on matters: each initializer uses earlier ones, such as
    // steering the client and the runner, and triggers the steering. Destruction runs the other
    // way, so the triggers go before the steering they refer to.
    AppModelFixture fixture;
    AppModel* model = &signedInModel(fixture);
    // Answers with the request's screen text.
    std::shared_ptr<HeldChatClient> chat =
        std::make_shared<HeldChatClient>([](const OpenAIChatRequest& request) {
            return QStringLiteral("summary of ") + request.userContent;
        });
    std::shared_ptr<RecordedRuns> runs = std::make_shared<RecordedRuns>();
    QObject owner;
    // Both stores are null, so prompts and configurations live in memory only and nothing is saved
    // or loaded.
    Steering steering{Steering::Sources{.model = &owner,
                                        .promptStore = nullptr,
                                        .configStore = nullptr,
                                        .session = fixture.dependencies.gatewaySession,
                                        .sessionAsking = fixture.dependencies.gatewaySession,
                                        .statusSampling = model->statusSampling(),
                                        .storageNotices = model->storageNotices(),
                                        .storageNoticesAsking = model->storageNoticesService(),
                                        .chatClient = chat,
                                        .clock = *fixture.dependencies.clock,
                                        .runner = runs}};
    SteeringTriggers triggers{
        SteeringTriggers::Sources{.model = &owner,
                                  .session = fixture.dependencies.gatewaySession,
                                  .statusSampling = model->statusSampling(),
                                  .steering = steering,
                                  .clock = *fixture.dependencies.clock,
                                  .asker = nullptr},
        std::make_unique<PlainRequests>(chat)};
    SessionStateKey session{QUuid::createUuid(), QStringLiteral("work-1"), std::nullopt};
    // Declared after session, whose server it reads. The socket comes before the session name
    // here.
    QString key = PerSessionSteeringConfig::storageKey(session.serverId, std::nullopt,
                                                       QStringLiteral("work-1"));
};

TEST_F(AppModelWaitingSummariesTest, OneRequestPerScreenAndContextWithACooldown) {
    // The state decides before the screen does: while the user is typing, no summary is asked for
    // at all.
    sample(AwaitingState::agentReadyUserTyping, "typing");
    EXPECT_TRUE(chat->requests.isEmpty()) << "no summary while the user types";

    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    ASSERT_EQ(chat->requests.size(), 1);
    EXPECT_EQ(chat->requests[0].model, steering.steeringModelName().get());
    EXPECT_TRUE(chat->requests[0].requireJSON);
    EXPECT_EQ(chat->requests[0].timeoutSeconds, 25);
    EXPECT_EQ(summaries().value(key).summary, "summary of Allow edit? 1. Yes 2. No");
    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    EXPECT_EQ(chat->requests.size(), 1) << "the same screen and context";

    // Lets the cooldown pass first, so that the new context is the only thing being tested. The
    // mode is off, which doesn't prevent a summary.
    fixture.now = fixture.now.addSecs(30);
    setConfig(SteeringMode::off, QStringLiteral("ship it today"));
    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    EXPECT_EQ(chat->requests.size(), 2) << "a new context";

    // The last attempt was at 30 s. A new screen at 40 s is still held back, and at 60 s, exactly
    // 30 s after that attempt, it is asked for.
    fixture.now = fixture.now.addSecs(10);
    sample(AwaitingState::agentReady, "Done. What next?");
    EXPECT_EQ(chat->requests.size(), 2) << "10 s after the last attempt";
    fixture.now = fixture.now.addSecs(20);
    sample(AwaitingState::agentReady, "Done. What next?");
    EXPECT_EQ(chat->requests.size(), 3) << "30 s after it";

    // Signed out: no request.
    triggers.clearWaitingDecisionSummary(session.serverId, session.sessionName, std::nullopt);
    fixture.gateway.signIn(QString());
    sample(AwaitingState::agentReady, "Another screen");
    EXPECT_EQ(chat->requests.size(), 3);
}

TEST_F(AppModelWaitingSummariesTest, AReplyLandsAfterAClearButNotAfterAnEviction) {
    // From now on replies wait for release(), which keeps a request in flight for as long as the
    // test needs.
    chat->held = true;
    sample(AwaitingState::agentAwaitingDecision, "Proceed?");
    EXPECT_TRUE(triggers.waitingSummaryInFlight().get().contains(key));
    // The second screen is dropped and not kept for later: after release() the summary is the one
    // for "Proceed?".
    sample(AwaitingState::agentAwaitingDecision, "Proceed? (still)");
    EXPECT_EQ(chat->requests.size(), 1) << "one request in flight per session";
    // Clearing removes what is shown but doesn't cancel the request, so its reply is still
    // accepted.
    triggers.clearWaitingDecisionSummary(session.serverId, session.sessionName, std::nullopt);
    chat->release();
    EXPECT_EQ(summaries().value(key).summary, "summary of Proceed?") << "the summary reappears";
    EXPECT_TRUE(triggers.waitingSummaryInFlight().get().isEmpty());

    // Eviction removes the summary that has just landed; the request is finished by now.
    triggers.evictWaitingDecisionState(session);
    EXPECT_TRUE(summaries().isEmpty());
}

TEST_F(AppModelWaitingSummariesTest, SteeringRunsWithTheEffectiveModeOrShowsWhyNot) {
    steering.considerSteering(session, AwaitingState::agentReady, "screen");
    EXPECT_TRUE(runs->runs.isEmpty()) << "no configuration";

    const QUuid deleted = QUuid::createUuid();
    // Refers to a prompt the library doesn't have, which is the state a deleted prompt would leave
    // behind.
    setConfig(SteeringMode::autoSteer, {}, deleted);
    for (int sample = 0; sample < 2; ++sample) {
        // Dismisses before each sample, so the error has to be there after the second one as well,
        // even though the screen is the same.
        steering.dismissSteeringSuggestion(session.serverId, session.sessionName,
                                           session.socketName);
        steering.considerSteering(session, AwaitingState::agentReady, "screen");
        EXPECT_EQ(steering.steeringErrors().get().value(key),
                  "Pick a steering prompt for this session in the Steer popover.");
    }

    SteeringPrompt prompt;
    // Takes the id the configuration already names, so the session becomes usable without being
    // configured again.
    prompt.id = deleted;
    prompt.allowsAutoSubmit = true;
    steering.replaceSteeringPrompts({prompt});
    fixture.gateway.expire();
    steering.considerSteering(session, AwaitingState::agentReady, "screen");
    EXPECT_EQ(steering.steeringErrors().get().value(key),
              "Sign in to your Norvanta account in Settings > Account to enable steering.");
    fixture.gateway.signIn();

    steering.considerSteering(session, AwaitingState::agentReady, "screen");
    // One run in all: the samples that ended in an error recorded none.
    ASSERT_EQ(runs->runs.size(), 1);
    EXPECT_EQ(runs->runs[0].config.mode, SteeringMode::autoSteer);
    EXPECT_EQ(runs->runs[0].apiKey, "key");
    EXPECT_EQ(runs->runs[0].escalationUseCase, "heavy");

    // A deputy session is only ever steered by suggestion.
    const SessionStateKey deputy{session.serverId, QStringLiteral("agent-review"), std::nullopt};
    // Copies the working configuration and changes only the session name, so the switch from
    // autoSteer to suggest can only come from the name.
    PerSessionSteeringConfig config = steering.steeringConfigs().get().value(key);
    config.sessionName = deputy.sessionName;
    steering.updateSteeringConfig(config);
    steering.considerSteering(deputy, AwaitingState::agentReady, "screen");
    ASSERT_EQ(runs->runs.size(), 2);
    EXPECT_EQ(runs->runs[1].config.mode, SteeringMode::suggest);
}

} // namespace app_model_waiting_summaries_test
