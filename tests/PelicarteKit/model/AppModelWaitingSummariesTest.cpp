/*
 * Drives the waiting summaries and the steering decisions of a model with no network and no real
 * steering run. A test samples a screen, which notes the scrollback tail and then asks for a
 * summary; the request goes to a chat double that echoes the text, and the decoded reply lands in
 * a map under the session's storage key. Steering runs that get past the model's checks are
 * appended to a list, and refusals are read from the steering errors. Tests step fixture.now by
 * hand to cross the cooldown between requests.
 */
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringRun.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"

#include "support/model/AppModelFixture.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace app_model_waiting_summaries_test {

// Answers with the request's screen text once released; records every request.
class HeldChat final : public OpenAIChatClienting {
public:
    // The request is recorded before any wait, so a test can count one whose reply is still held
    // back.
    QCoro::Task<QString> send(OpenAIChatRequest request, QString) override {
        requests.append(request);
        if (held) {
            // The coroutine keeps its own share of the timer, so the timer it awaits stays alive
            // even if this object goes first. Nothing after the wait touches a member.
            const auto gate = m_gate;
            co_await TimerTimeout(*gate);
        }
        co_return QStringLiteral("summary of ") + request.userContent;
    }
    // Clearing held lets later requests answer at once; the timer ends the wait of one already
    // suspended. The timeout fires only from the event loop, and the second turn lets through what
    // the resumed code may have posted.
    void release() {
        held = false;
        m_gate->start(0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QList<OpenAIChatRequest> requests;
    // Read once as send starts, so setting it to false does not free a request that is already
    // waiting; that takes release.
    bool held = false;

private:
    // Single shot, as a repeating timer with a zero interval would fire again on every turn of the
    // event loop.
    std::shared_ptr<QTimer> m_gate = [] {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        return timer;
    }();
};

// The summarizer reads the reply as the summary; steering runs are recorded.
class SummaryModel : public AppModel {
public:
    // The callbacks capture this and look chat up when called, so the test class can assign it
    // after construction.
    explicit SummaryModel(AppModelDependencies dependencies) : AppModel(std::move(dependencies)) {
        steering().steeringRunner = [this](SteeringRun run) { runs.append(run); };
        // The tail passes through unchanged and decode accepts any reply, so with the chat double
        // the screen "Proceed?" ends up as the summary "summary of Proceed?".
        steeringTriggers().summarizer = {
            .chat = [this] { return chat; },
            .systemPrompt = [](bool) { return QStringLiteral("Summarize the decision."); },
            .userContent = [](const QString& scrollbackTail, bool,
                              const QString&) { return scrollbackTail; },
            .decode = [](const QString& reply) -> std::optional<WaitingDecisionSummary> {
                return WaitingDecisionSummary{reply, {}, {}, std::nullopt};
            }};
    }
    void show(const SessionStateKey& key, const QString& screen) {
        statusSampling().noteScrollbackTail(key, screen);
    }
    QList<SteeringRun> runs;
    std::shared_ptr<OpenAIChatClienting> chat;
};

class AppModelWaitingSummariesTest : public ::testing::Test {
protected:
    AppModelWaitingSummariesTest() {
        // An empty key means no summary request, so the tests start signed in.
        fixture.dependencies.gatewaySession->apiKey.set(QStringLiteral("key"));
        model = &fixture.make<SummaryModel>();
        model->chat = chat;
    }
    // The screen has to be noted first, because the request carries the tail noted last for the
    // session.
    void sample(AwaitingState state, const QString& screen) {
        model->show(session, screen);
        model->steeringTriggers().ensureWaitingDecisionSummary(
            session.serverId, session.sessionName, session.socketName, state);
    }
    // The socket name keeps its default, so the configuration is stored under key, which is built
    // without a socket.
    void setConfig(SteeringMode mode, const QString& context = {},
                   std::optional<QUuid> promptId = std::nullopt) {
        PerSessionSteeringConfig config;
        config.serverId = session.serverId;
        config.sessionName = session.sessionName;
        config.mode = mode;
        config.context = context;
        config.promptId = promptId;
        model->steering().updateSteeringConfig(config);
    }
    QHash<QString, WaitingDecisionSummary> summaries() const {
        return model->steeringTriggers().waitingDecisionSummaries.get();
    }

    // Declared first and so destroyed last; the model it owns holds its own share of chat.
    AppModelFixture fixture;
    std::shared_ptr<HeldChat> chat = std::make_shared<HeldChat>();
    SummaryModel* model = nullptr;
    SessionStateKey session{QUuid::createUuid(), QStringLiteral("work-1"), std::nullopt};
    // Takes its server id from session, which is random for each test, so session must stay
    // declared above it.
    QString key = PerSessionSteeringConfig::storageKey(session.serverId, std::nullopt,
                                                       QStringLiteral("work-1"));
};

TEST_F(AppModelWaitingSummariesTest, OneRequestPerScreenAndContextWithACooldown) {
    sample(AwaitingState::agentReadyUserTyping, "typing");
    EXPECT_TRUE(chat->requests.isEmpty()) << "no summary while the user types";

    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    ASSERT_EQ(chat->requests.size(), 1);
    EXPECT_EQ(chat->requests[0].model, model->steering().steeringModelName().get());
    EXPECT_TRUE(chat->requests[0].requireJSON);
    EXPECT_EQ(chat->requests[0].timeoutSeconds, 25);
    EXPECT_EQ(summaries().value(key).summary, "summary of Allow edit? 1. Yes 2. No");
    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    EXPECT_EQ(chat->requests.size(), 1) << "the same screen and context";

    // Time moves past the cooldown first, so that the changed context alone decides whether a
    // request goes out. Steering is off here, and the summary is asked for all the same.
    fixture.now = fixture.now.addSecs(30);
    setConfig(SteeringMode::off, QStringLiteral("ship it today"));
    sample(AwaitingState::agentAwaitingDecision, "Allow edit? 1. Yes 2. No");
    EXPECT_EQ(chat->requests.size(), 2) << "a new context";

    // Counting from the first request, attempts were made at 0 s and 30 s. This sample at 40 s is
    // dropped although its screen is new, and the one at 60 s goes through, so the cooldown is
    // longer than 10 s and at most 30 s.
    fixture.now = fixture.now.addSecs(10);
    sample(AwaitingState::agentReady, "Done. What next?");
    EXPECT_EQ(chat->requests.size(), 2) << "10 s after the last attempt";
    fixture.now = fixture.now.addSecs(20);
    sample(AwaitingState::agentReady, "Done. What next?");
    EXPECT_EQ(chat->requests.size(), 3) << "30 s after it";

    // Signed out: no request.
    model->steeringTriggers().waitingDecisionSummaries.set({});
    model->steeringTriggers().clearWaitingDecisionSummary(session.serverId, session.sessionName,
                                                          std::nullopt);
    fixture.dependencies.gatewaySession->apiKey.set(QString());
    sample(AwaitingState::agentReady, "Another screen");
    EXPECT_EQ(chat->requests.size(), 3);
}

TEST_F(AppModelWaitingSummariesTest, AReplyLandsAfterAClearButNotAfterAnEviction) {
    // Held before the first sample, so the request stays open while the screen changes and the
    // summary is cleared.
    chat->held = true;
    sample(AwaitingState::agentAwaitingDecision, "Proceed?");
    EXPECT_TRUE(model->steeringTriggers().waitingSummaryInFlight.get().contains(key));
    // The newer screen does not replace the one already sent: the reply that lands below is still
    // for "Proceed?".
    sample(AwaitingState::agentAwaitingDecision, "Proceed? (still)");
    EXPECT_EQ(chat->requests.size(), 1) << "one request in flight per session";
    // Clearing does not cancel the request under way, so its reply is stored afterwards.
    model->steeringTriggers().clearWaitingDecisionSummary(session.serverId, session.sessionName,
                                                          std::nullopt);
    chat->release();
    EXPECT_EQ(summaries().value(key).summary, "summary of Proceed?") << "the summary reappears";
    EXPECT_TRUE(model->steeringTriggers().waitingSummaryInFlight.get().isEmpty());

    model->steeringTriggers().evictWaitingDecisionState(session);
    EXPECT_TRUE(summaries().isEmpty());
}

TEST_F(AppModelWaitingSummariesTest, SteeringRunsWithTheEffectiveModeOrShowsWhyNot) {
    model->steering().considerSteering(session, AwaitingState::agentReady, "screen");
    EXPECT_TRUE(model->runs.isEmpty()) << "no configuration";

    // No prompt has this id yet, so the configuration points at nothing until a prompt with the
    // same id is added below.
    const QUuid deleted = QUuid::createUuid();
    setConfig(SteeringMode::autoSteer, {}, deleted);
    // The second pass dismisses after the message was set, and it has to be there again once
    // steering is considered.
    for (int sample = 0; sample < 2; ++sample) {
        model->steering().dismissSteeringSuggestion(session.serverId, session.sessionName,
                                                    session.socketName);
        model->steering().considerSteering(session, AwaitingState::agentReady, "screen");
        EXPECT_EQ(model->steering().steeringErrors().get().value(key),
                  "Pick a steering prompt for this session in the Steer popover.");
    }

    // Reusing the id makes the stored configuration valid without touching it, which leaves the
    // sign-in as the next obstacle.
    SteeringPrompt prompt;
    prompt.id = deleted;
    prompt.allowsAutoSubmit = true;
    model->steering().replaceSteeringPrompts({prompt});
    // The key is still set, so an expired session is enough by itself to stop the run.
    fixture.dependencies.gatewaySession->sessionExpired.set(true);
    model->steering().considerSteering(session, AwaitingState::agentReady, "screen");
    EXPECT_EQ(model->steering().steeringErrors().get().value(key),
              "Sign in to your Norvanta account in Settings > Account to enable steering.");
    fixture.dependencies.gatewaySession->sessionExpired.set(false);

    model->steering().considerSteering(session, AwaitingState::agentReady, "screen");
    // Exactly one run also proves that none of the refused attempts above started one.
    ASSERT_EQ(model->runs.size(), 1);
    EXPECT_EQ(model->runs[0].config.mode, SteeringMode::autoSteer);
    EXPECT_EQ(model->runs[0].apiKey, "key");
    EXPECT_EQ(model->runs[0].escalationUseCase, "heavy");

    // A deputy session is only ever steered by suggestion.
    const SessionStateKey deputy{session.serverId, QStringLiteral("agent-review"), std::nullopt};
    // Only the session name differs from the configuration that just ran as autoSteer, so the
    // change to suggest comes from the name "agent-review".
    PerSessionSteeringConfig config = model->steering().steeringConfigs().get().value(key);
    config.sessionName = deputy.sessionName;
    model->steering().updateSteeringConfig(config);
    model->steering().considerSteering(deputy, AwaitingState::agentReady, "screen");
    ASSERT_EQ(model->runs.size(), 2);
    EXPECT_EQ(model->runs[1].config.mode, SteeringMode::suggest);
}

} // namespace app_model_waiting_summaries_test
