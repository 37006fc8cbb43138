/*
 * Tests the model's steering with a scripted gateway and a clock moved by hand, calling the
 * services directly instead of sampling a server. A test usually configures a session, scripts
 * replies, feeds in screens and then reads the suggestion, the error, the queue of automatic
 * submissions and the number of requests. Scripted replies are used up in order, so a request too
 * many or too few shifts every later result. The helpers wait until the session's call is no
 * longer in flight, because replies arrive asynchronously.
 */
#include "../model/PublicationRecorder.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummarizer.h"
#include "PelicarteCore/persistence/SteeringConfigStore.h"
#include "PelicarteCore/persistence/SteeringPromptStore.h"

#include "fakes/FakeAIGateway.h"
#include "support/StandInAgent.h"
#include "support/model/AppModelFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using pelicarte::fakes::FakeAIGateway;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::CountingListStore;
using pelicarte::testing::StandInAgent;
using Action = SteeringSuggestion::Action;

namespace app_model_steering_test {

// A prompt store whose saves throw until failing is set to false. It starts out failing, so in
// most tests updateSteeringPrompts() has to put the new prompts to use even though they can't be
// saved.
class FailingPromptStore final : public InMemorySteeringPromptStore {
public:
    void saveAll(const QList<SteeringPrompt>& prompts) override {
        if (failing)
            throw std::runtime_error("disk full");
        InMemorySteeringPromptStore::saveAll(prompts);
    }
    bool failing = true;
};

FakeAIGateway::Answer reply(const QString& json) {
    return {FakeAIGateway::textReply(json)};
}

// The screen and the matching reply: "option": 2 picks the second line of the menu and becomes
// selection number 2, while the text stays empty.
const QString menu = QStringLiteral("Allow edit?\n❯ 1. Yes\n  2. No");
const QString pickTwo =
    QStringLiteral(R"({"action": "submit", "text": "", "option": 2, "reason": "No is safer"})");

class AppModelSteeringTest : public ::testing::Test {
protected:
    AppModelSteeringTest() {
        // Settings, sign-in and both stores have to be set before fixture.make(), since the model
        // is built from these dependencies.
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        fixture.dependencies.steeringConfigStore = configStore;
        fixture.dependencies.steeringPromptStore = promptStore;
        model = &fixture.make();
        // Gives every test one known prompt, which configure() uses unless told otherwise.
        model->steeringAsking().replaceSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    }

    SessionStateKey session(const QString& name = QStringLiteral("work")) const {
        return {server, name, std::nullopt};
    }
    // Takes the socket before the session name, while most calls on the steering object take the
    // session name first. Both are strings, so a swap is easy to miss; this helper and the ones
    // below keep the order in one place.
    static QString keyOf(const SessionStateKey& s) {
        return PerSessionSteeringConfig::storageKey(s.serverId, s.socketName, s.sessionName);
    }
    // Hands over a whole configuration, not a change to one: the members after the prompt go in
    // empty, so a context noted earlier isn't carried over. Passing std::nullopt as the prompt
    // gives a session that has none chosen.
    void configure(SteeringMode mode, const SessionStateKey& s,
                   std::optional<QUuid> prompt = SteeringPrompt::seedBuiltIn().id) {
        model->steeringAsking().updateSteeringConfig(
            {s.serverId, s.socketName, s.sessionName, mode, prompt, {}, {}});
    }
    // One sample at the clock's time; waits for the call it starts, if any.
    void sample(const SessionStateKey& s, AwaitingState state, const QString& screen) {
        // The tail is noted first, so the sampling service and considerSteering() work with the
        // same screen.
        model->statusSamplingService().noteScrollbackTail(s, screen);
        const qsizetype before = gateway.requests().size();
        model->steeringService().considerSteering(s, state, screen);
        // When the sample starts no call, the key isn't in the set and the wait ends at its first
        // check.
        ASSERT_TRUE(StandInAgent::waitUntil(
            [&] { return !model->steering().steeringInFlight().get().contains(keyOf(s)); }));
        // Whatever the test, one sample may add one request at most.
        EXPECT_LE(gateway.requests().size(), before + 1);
    }
    // Moves the clock in whole milliseconds: after(5.9) adds 5900 and after(0.1) adds 100,
    // together exactly 6000. Nothing runs by itself when time moves; the next sample sees the new
    // time.
    void after(double seconds) { fixture.now = fixture.now.addMSecs(qint64(seconds * 1000)); }
    // Asks as the user would, on demand, and waits for the reply. A request refused at once never
    // enters the set, so the wait ends immediately and the error can be read.
    void regenerate(const SessionStateKey& s) {
        model->steeringAsking().regenerateSteeringSuggestion(
            s.serverId, s.sessionName, s.socketName, AwaitingState::agentAwaitingDecision);
        ASSERT_TRUE(StandInAgent::waitUntil(
            [&] { return !model->steering().steeringInFlight().get().contains(keyOf(s)); }));
    }
    // Counts over all requests of the test, steering and summaries alike. The index has to be
    // valid, so callers assert the number of requests first.
    QJsonObject body(qsizetype index) const {
        return QJsonDocument::fromJson(gateway.requests().at(index).body).object();
    }
    std::optional<QString> error(const SessionStateKey& s) const {
        return model->steering().steeringError(s.serverId, s.sessionName, s.socketName);
    }
    std::optional<SteeringSuggestion> suggestion(const SessionStateKey& s) const {
        return model->steering().latestSteeringSuggestion(s.serverId, s.sessionName, s.socketName);
    }
    const QHash<QString, SteeringSuggestion>& queued() const {
        return model->steering().autoSubmitRequests().get();
    }

    // Declared before the fixture and so destroyed after it: the gateway is still there while the
    // fixture goes down.
    FakeAIGateway gateway;
    AppModelFixture fixture;
    // Kept under its own type and not as a plain store, because tests read its count of saves.
    std::shared_ptr<CountingListStore<PerSessionSteeringConfig>> configStore =
        std::make_shared<CountingListStore<PerSessionSteeringConfig>>();
    std::shared_ptr<FailingPromptStore> promptStore = std::make_shared<FailingPromptStore>();
    AppModel* model = nullptr;
    QUuid server = QUuid::createUuid();
};

TEST_F(AppModelSteeringTest, AutoSteerAtAMenuCallsOnceAfterSettlingAndQueuesTheDigit) {
    const SessionStateKey s = session();
    configure(SteeringMode::autoSteer, s);
    gateway.script({reply(pickTwo)});
    // The first sample of the menu only starts the settling time. The one at 5.9 s is too early,
    // and the one at 6.0 s makes the call.
    sample(s, AwaitingState::agentAwaitingDecision, menu);
    after(5.9);
    sample(s, AwaitingState::agentAwaitingDecision, menu);
    EXPECT_TRUE(gateway.requests().isEmpty()) << "no call before 6 s";
    after(0.1);
    sample(s, AwaitingState::agentAwaitingDecision, menu);
    ASSERT_EQ(gateway.requests().size(), 1);
    EXPECT_EQ(body(0).value("use_case").toString(), "pelicarte_steering");
    EXPECT_EQ(body(0).value("cost_tags").toObject().value("feature").toString(),
              "pelicarte.steering");
    EXPECT_EQ(body(0).value("system_prompt").toString(),
              SteeringEngine::buildSystemPrompt(SteeringPrompt::seedBuiltIn().body, {}, true, true,
                                                true));
    // Spelled out in full, so a change to the wording or to the lines that frame the screen shows
    // up here.
    EXPECT_EQ(body(0).value("user_content").toString(),
              "State: Assistant is waiting for the user to pick an option.\n\n"
              "Most recent on-screen text:\n---\n" +
                  menu + "\n---");

    ASSERT_TRUE(suggestion(s));
    EXPECT_EQ(suggestion(s)->selectionNumber, 2);
    // One reply feeds two places: the suggestion shown to the user and the queue of submissions.
    EXPECT_EQ(queued().value(keyOf(s)), *suggestion(s)) << "shown and queued alike";
    const auto taken =
        model->steeringAsking().consumeAutoSubmit(s.serverId, s.sessionName, s.socketName);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->selectionNumber, 2);
    EXPECT_FALSE(suggestion(s)) << "the banner no longer offers what is being sent";
    // Taking a submission removes it, so a second attempt finds nothing and the digit can't be
    // sent twice.
    EXPECT_FALSE(
        model->steeringAsking().consumeAutoSubmit(s.serverId, s.sessionName, s.socketName));

    // Time alone doesn't bring a new call. The screen was answered, and it counts as handled
    // although its suggestion has been taken.
    after(60);
    sample(s, AwaitingState::agentAwaitingDecision, menu);
    EXPECT_EQ(gateway.requests().size(), 1) << "the same screen never calls again";
}

TEST_F(AppModelSteeringTest, DeputySessionsAndPromptsWithoutAutoSubmitAreOnlyShown) {
    // The session name is what makes this one a deputy; its mode and prompt would otherwise allow
    // automatic submission.
    const SessionStateKey deputy = session("agent-build");
    configure(SteeringMode::autoSteer, deputy);
    // Both flags are false, so this prompt doesn't permit automatic submission even in a session
    // set to autoSteer.
    SteeringPrompt careful{QUuid::createUuid(), "Careful", "Ask first.", false, false};
    model->steeringAsking().updateSteeringPrompts({SteeringPrompt::seedBuiltIn(), careful});
    const SessionStateKey own = session("mine");
    configure(SteeringMode::autoSteer, own, careful.id);
    gateway.script({reply(pickTwo), reply(pickTwo)});
    // Each session settles on its own: two samples 6 s apart give one request, which makes two in
    // total, one for each scripted reply.
    for (const SessionStateKey& s : {deputy, own}) {
        sample(s, AwaitingState::agentAwaitingDecision, menu);
        after(6);
        sample(s, AwaitingState::agentAwaitingDecision, menu);
    }
    ASSERT_EQ(gateway.requests().size(), 2);
    // The restriction isn't only applied to the reply; the request itself already tells the model
    // about it.
    for (qsizetype i = 0; i < 2; ++i)
        EXPECT_TRUE(body(i)
                        .value("system_prompt")
                        .toString()
                        .contains("Auto-submission is disabled for this call."));
    // Both replies say "submit", yet they end up as suggestions and nothing is queued.
    EXPECT_TRUE(suggestion(deputy) && suggestion(own));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(AppModelSteeringTest, ALateReplyIsDroppedOnceSteeringChanged) {
    const SessionStateKey s = session();
    configure(SteeringMode::autoSteer, s);
    // Changes made while a reply is on its way: in round 0 the session is switched off, in round 1
    // its prompt is deleted, and in round 2 the prompt stays but loses its permission to submit.
    const std::function<void()> changes[] = {
        [&] { configure(SteeringMode::off, s); },
        [&] {
            model->steeringAsking().updateSteeringPrompts({});
            model->steeringAsking().handleSteeringPromptDeleted(SteeringPrompt::seedBuiltIn().id);
        },
        [&] {
            SteeringPrompt noAuto = SteeringPrompt::seedBuiltIn();
            noAuto.allowsAutoSubmit = false;
            model->steeringAsking().updateSteeringPrompts({noAuto});
        },
    };
    int round = 0;
    for (const auto& change : changes) {
        // Undoes the change of the previous round, so that each round starts with a usable prompt
        // and autoSteer.
        model->steeringAsking().updateSteeringPrompts({SteeringPrompt::seedBuiltIn()});
        configure(SteeringMode::autoSteer, s);
        // The 300 ms are real time and not the fixture's clock. They keep the reply back long
        // enough for the change to come first.
        gateway.script({{FakeAIGateway::textReply(pickTwo), std::chrono::milliseconds(300)}});
        const qsizetype before = gateway.requests().size();
        model->statusSamplingService().noteScrollbackTail(s, menu);
        // A busy sample ends the previous stop. Without it the unchanged menu would count as the
        // screen already answered, and no request would go out in later rounds.
        model->steeringService().considerSteering(s, AwaitingState::agentBusy, "busy");
        model->steeringService().considerSteering(s, AwaitingState::agentAwaitingDecision, menu);
        after(6);
        model->steeringService().considerSteering(s, AwaitingState::agentAwaitingDecision, menu);
        // Waits until the gateway has the request, so the change falls between the request and its
        // reply. Changing earlier could stop the call from being made at all.
        ASSERT_TRUE(StandInAgent::waitUntil([&] { return gateway.requests().size() > before; }));
        change();
        ASSERT_TRUE(StandInAgent::waitUntil(
            [&] { return model->steering().steeringInFlight().get().isEmpty(); }));
        EXPECT_TRUE(queued().isEmpty()) << "change " << round;
        // In round 2 the session may still be steered by suggestion, so the reply is shown but not
        // queued. In rounds 0 and 1 it is dropped altogether.
        EXPECT_EQ(suggestion(s).has_value(), round == 2) << "change " << round;
        // Clears what round 2 leaves behind, and does nothing harmful in the rounds that show no
        // suggestion.
        model->steeringAsking().dismissSteeringSuggestion(s.serverId, s.sessionName, s.socketName);
        ++round;
        after(60);
    }
}

TEST_F(AppModelSteeringTest, FailuresBecomeTextsAndA401SignsOut) {
    const SessionStateKey s = session();
    configure(SteeringMode::suggest, s);
    // One reply for each of the four screens, in the same order: a suggestion, a "nothing", text
    // that isn't JSON, and an HTTP 401.
    gateway.script({reply(R"({"action": "suggest", "text": "Run the tests", "reason": "r"})"),
                    reply(R"({"action": "nothing", "reason": "wait"})"),
                    reply("not json"),
                    {HttpReply{401, {}, "expired"}}});
    const QString screens[] = {"a", "b", "c", "d"};
    // Starts the settling time for "a", so the loop's first sample, 6 s later, makes the call. The
    // screens after it are sampled once each, 20 s apart, and each of them asks on that one
    // sample.
    sample(s, AwaitingState::agentReady, "a");
    after(6);
    for (const QString& screen : screens) {
        sample(s, AwaitingState::agentReady, screen);
        if (screen == "a") {
            EXPECT_EQ(suggestion(s)->text, "Run the tests");
        }
        if (screen == "b") {
            // On the automatic road a "nothing" is no error, and it leaves the earlier suggestion
            // standing.
            EXPECT_EQ(suggestion(s)->text, "Run the tests") << "nothing keeps the last one";
            EXPECT_FALSE(error(s));
        }
        if (screen == "c") {
            // The error quotes the reply that couldn't be read.
            EXPECT_TRUE(error(s)->contains("Could not parse a steering reply out of: not json"));
        }
        if (screen == "d") {
            EXPECT_EQ(error(s), "Your Norvanta sign-in has expired. Sign in again on the Account "
                                "tab to keep using AI features.");
            // The 401 is passed on to the session, so the whole sign-in counts as expired and not
            // just this one call.
            EXPECT_TRUE(fixture.dependencies.gatewaySession->sessionExpired().get());
        }
        after(20);
    }
    // With the sign-in expired, the sample is refused before a request is made: the error text
    // changes and the count stays at 4.
    sample(s, AwaitingState::agentReady, "e");
    EXPECT_EQ(error(s),
              "Sign in to your Norvanta account in Settings > Account to enable steering.");
    EXPECT_EQ(gateway.requests().size(), 4);
}

TEST_F(AppModelSteeringTest, OnDemandSuggestionsAreShownNeverQueued) {
    const SessionStateKey s = session();
    model->statusSamplingService().noteScrollbackTail(s, menu);
    // A submission, a "nothing" with an empty reason, and a "nothing" with a reason, taken by the
    // three calls below in this order.
    gateway.script({reply(pickTwo), reply(R"({"action": "nothing", "text": "", "reason": ""})"),
                    reply(R"({"action": "nothing", "reason": "Waiting on CI."})")});
    regenerate(s);
    ASSERT_EQ(gateway.requests().size(), 1) << "the default config steers with the first prompt";
    // The reply is a submission and the option is known, but asking on demand leaves it to the
    // user to send it.
    EXPECT_EQ(suggestion(s)->action, Action::submit);
    EXPECT_TRUE(queued().isEmpty());
    regenerate(s);
    // Here a "nothing" does clear the old suggestion, unlike on the automatic road, because the
    // user asked and needs an answer. An empty reason is replaced by a fixed text; otherwise the
    // reason itself is shown.
    EXPECT_FALSE(suggestion(s));
    EXPECT_EQ(error(s), "No suggestion right now — nothing obvious to send.");
    regenerate(s);
    EXPECT_EQ(error(s), "Waiting on CI.");

    // The delay keeps the first request in flight while two more are asked for, the second of them
    // by the helper. Both are ignored, so the count goes from 3 to 4, and the helper's wait covers
    // the first reply.
    gateway.script({{FakeAIGateway::textReply(pickTwo), std::chrono::milliseconds(300)}});
    model->steeringAsking().regenerateSteeringSuggestion(s.serverId, s.sessionName, s.socketName,
                                                         AwaitingState::agentAwaitingDecision);
    model->steeringAsking().regenerateSteeringSuggestion(s.serverId, s.sessionName, s.socketName,
                                                         AwaitingState::agentAwaitingDecision);
    regenerate(s);
    EXPECT_EQ(gateway.requests().size(), 4) << "one request at a time";

    // Without a prompt nothing is sent; only the error changes.
    model->steeringAsking().updateSteeringPrompts({});
    regenerate(s);
    EXPECT_EQ(error(s), "No steering prompt is available to generate a suggestion.");
    // The prompts are still empty here, yet the sign-in text is the one shown, so the sign-in is
    // checked before the prompt.
    fixture.gateway.expire();
    regenerate(s);
    EXPECT_EQ(error(s),
              "Sign in to your Norvanta account in Settings > Account to get suggestions.");
    EXPECT_EQ(gateway.requests().size(), 4);
}

TEST_F(AppModelSteeringTest, SettingsLookUpDefaultsAndSaveOnlyChanges) {
    // Empties the library first, so that the default configuration has no prompt to fall back on.
    model->steeringAsking().replaceSteeringPrompts({});
    const PerSessionSteeringConfig fresh =
        model->steeringService().steeringConfig(server, "s", std::nullopt);
    EXPECT_EQ(fresh, (PerSessionSteeringConfig{server, {}, "s", SteeringMode::off, {}, {}, {}}));
    // Looking up a session that has no configuration returns defaults without storing them.
    EXPECT_TRUE(model->steering().steeringConfigs().get().isEmpty());

    model->steeringAsking().replaceSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    // The socket is given as "default", then as an empty string, and read back with none: all
    // three mean the same session, which is why the second call finds the note already there.
    model->steeringAsking().setSessionContext(server, "s", QString("default"), "Ships the parser");
    model->steeringAsking().setSessionContext(server, "s", QString(""), "Ships the parser");
    EXPECT_EQ(configStore->saves, 1) << "the same note again saves nothing";
    EXPECT_EQ(model->steering().sessionContext(server, "s", std::nullopt), "Ships the parser");
    const PerSessionSteeringConfig noted =
        model->steeringService().steeringConfig(server, "s", std::nullopt);
    // Noting a context creates a configuration that is still off but already points to the first
    // prompt in the library.
    EXPECT_EQ(noted.mode, SteeringMode::off);
    EXPECT_EQ(noted.promptId, SteeringPrompt::seedBuiltIn().id);

    // Switching off drops the suggestion and the error; switching to suggest keeps them.
    const SessionStateKey s = session("s");
    SteeringSuggestion shown;
    shown.text = "go";
    for (const SteeringMode mode : {SteeringMode::suggest, SteeringMode::off}) {
        // Each round starts with a suggestion and an error side by side. The failed request
        // doesn't remove the staged suggestion, so both are there when the mode changes.
        model->steeringAsking().restageSteeringSuggestion(shown, server, "s", std::nullopt);
        // Expired, the request fails at once with its error.
        fixture.gateway.expire();
        regenerate(s);
        // Signs in again before the mode changes, so what disappears is due to the mode and not to
        // the expired sign-in.
        fixture.gateway.signIn();
        configure(mode, s);
        EXPECT_EQ(suggestion(s).has_value(), mode != SteeringMode::off);
        EXPECT_EQ(error(s).has_value(), mode != SteeringMode::off);
    }

    // The library: a failed save is shown under its source, the next success clears it.
    model->steeringAsking().updateSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    EXPECT_EQ(model->storageNotices().lastSaveError().get(),
              "Couldn't save steering prompts: disk full");
    // From here on saves go through to the in-memory store, and the next update clears the notice.
    promptStore->failing = false;
    model->steeringAsking().updateSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    EXPECT_EQ(model->storageNotices().lastSaveError().get(), std::nullopt);

    // The key comes with the sign-in: once that has expired no key is loaded, and the refreshed
    // flag says so.
    fixture.gateway.expire();
    EXPECT_EQ(model->steeringService().loadOpenAIAPIKey(), std::nullopt);
    model->steeringAsking().refreshSteeringCredentialFlag();
    EXPECT_FALSE(model->steering().hasSteeringAPIKey().get());
}

TEST_F(AppModelSteeringTest, DeletingAPromptHealsEverySessionThatUsedIt) {
    const SessionStateKey on = session("on");
    const SessionStateKey off = session("off");
    configure(SteeringMode::autoSteer, on);
    // Switched off, but it still refers to the prompt, so the deletion has to change this session
    // as well.
    configure(SteeringMode::off, off);
    SteeringSuggestion shown;
    shown.text = "go";
    for (const SessionStateKey& s : {on, off})
        model->steeringAsking().restageSteeringSuggestion(shown, s.serverId, s.sessionName,
                                                          s.socketName);

    // Taken after the set-up, so the checks below count only the saves caused by deletions.
    const int saves = configStore->saves;
    model->steeringAsking().handleSteeringPromptDeleted(QUuid::createUuid());
    EXPECT_EQ(configStore->saves, saves) << "a prompt no session uses";

    // The engine remembers a first stop for "on"; the heal forgets it.
    model->statusSamplingService().noteScrollbackTail(on, menu);
    model->steeringService().considerSteering(on, AwaitingState::agentReady, menu);
    model->steeringAsking().handleSteeringPromptDeleted(SteeringPrompt::seedBuiltIn().id);
    // Two sessions are healed with a single save.
    EXPECT_EQ(configStore->saves, saves + 1);
    const auto& configs = model->steering().steeringConfigs().get();
    EXPECT_EQ(configs.value(keyOf(on)).mode, SteeringMode::off);
    // Both lose the deleted prompt, while the mode changes only for the session that was on.
    EXPECT_FALSE(configs.value(keyOf(on)).promptId || configs.value(keyOf(off)).promptId);
    EXPECT_FALSE(suggestion(on));
    EXPECT_TRUE(suggestion(off)) << "already off: nothing to reset";

    // Sets a mode that steers but no prompt. No request starts in this case, so the error can be
    // read as soon as considerSteering() returns.
    configure(SteeringMode::suggest, on, std::nullopt);
    after(6);
    model->steeringService().considerSteering(on, AwaitingState::agentReady, menu);
    EXPECT_EQ(error(on), "Pick a steering prompt for this session in the Steer popover.");
}

TEST_F(AppModelSteeringTest, SummariesGoThroughTheirOwnClient) {
    const SessionStateKey s = session();
    // Does for summaries what sample() does for steering: notes the screen, asks, and waits until
    // the session's summary is no longer in flight.
    const auto summarize = [&](AwaitingState state) {
        model->statusSamplingService().noteScrollbackTail(s, menu);
        model->steeringTriggersService().ensureWaitingDecisionSummary(s.serverId, s.sessionName,
                                                                      s.socketName, state);
        ASSERT_TRUE(StandInAgent::waitUntil([&] {
            return !model->steeringTriggers().isWaitingDecisionSummaryInFlight(
                s.serverId, s.sessionName, s.socketName);
        }));
    };
    // Unlike steering, which refuses in this state, a summary is still requested.
    fixture.gateway.expire();
    gateway.script({reply("not json"), reply(R"({"summary": " Wants an edit. ", "option": 2})"),
                    reply(R"({"summary": "Again."})")});
    summarize(AwaitingState::agentAwaitingDecision);
    ASSERT_EQ(gateway.requests().size(), 1) << "an expired sign-in with a key still asks";
    EXPECT_EQ(body(0).value("use_case").toString(), "standard");
    EXPECT_EQ(body(0).value("cost_tags").toObject().value("feature").toString(),
              "pelicarte.waiting_summary");
    EXPECT_EQ(body(0).value("system_prompt").toString(),
              WaitingDecisionSummarizer::systemPrompt(false));
    // The first reply can't be read, so no summary is stored.
    EXPECT_FALSE(
        model->steeringTriggers().waitingDecisionSummary(s.serverId, s.sessionName, s.socketName));

    // The clock hasn't moved since the failed reply, so this second request also shows that an
    // unreadable reply doesn't start a wait.
    summarize(AwaitingState::agentAwaitingDecision);
    EXPECT_EQ(gateway.requests().size(), 2) << "an unread reply asks again at the next sample";
    // The summary is trimmed, the option becomes the last member, and the two texts missing from
    // the reply stay empty.
    EXPECT_EQ(
        model->steeringTriggers().waitingDecisionSummary(s.serverId, s.sessionName, s.socketName),
        (WaitingDecisionSummary{"Wants an edit.", "", "", 2}));
    // The screen now has a summary, so sampling it again asks nothing.
    summarize(AwaitingState::agentAwaitingDecision);
    EXPECT_EQ(gateway.requests().size(), 2);

    model->steeringTriggersAsking().regenerateWaitingDecisionSummary(
        s.serverId, s.sessionName, s.socketName, AwaitingState::agentAwaitingDecision);
    // Waits for the new text itself: a summary from before is already there, so its mere presence
    // would prove nothing.
    ASSERT_TRUE(StandInAgent::waitUntil([&] {
        return model->steeringTriggers()
                   .waitingDecisionSummary(s.serverId, s.sessionName, s.socketName)
                   ->summary == "Again.";
    }));
    EXPECT_EQ(gateway.requests().size(), 3) << "regenerate skips the 30 s wait";
}

} // namespace app_model_steering_test
