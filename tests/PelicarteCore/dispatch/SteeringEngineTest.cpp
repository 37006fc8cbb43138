/*
 * Tests the steering engine in two layers. The plain tests cover timing, prompts and reply
 * decoding without a network, passing a null client because none of them runs a call. The fixture
 * tests run whole calls against a scripted fake gateway and then inspect both the suggestion and
 * the requests sent. Timing is driven by the instants inside the samples, so debounce and gap are
 * tested without waiting. Within a timing test the engine remembers earlier samples, so the order
 * of its lines is part of the test.
 */
#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "PelicarteCore/dispatch/GatewayChatClient.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/model/SystemClock.h"

#include "fakes/FakeAIGateway.h"
#include "support/FollowedClock.h"
#include "support/JsonText.h"
#include "support/RunTask.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;
using fakes::FakeAIGateway;
using fakes::HttpReply;
using pelicarte::testing::FollowedClock;
using pelicarte::testing::objectFrom;
using Action = SteeringSuggestion::Action;

namespace {

// A fixed UTC instant, to which the second counts in the tests are added, so results depend
// neither on the day nor on the local time zone.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Every sample carries the same identity fields, so they all belong to one session and share one
// key in the engine. The defaults give a two-item menu screen; a test passes its own tail when the
// screen's fingerprint matters.
SteeringSample sampleAt(double seconds, std::optional<AwaitingState> state,
                        const QString& tail = "❯ 1. Yes\n  2. No") {
    return {QUuid(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0")),
            std::nullopt,
            "work",
            state,
            tail,
            start.addMSecs(qint64(seconds * 1000))};
}

// The wording is repeated here in full, not taken from the engine, so a change to the prompt fails
// the exact comparison until both are updated.
QString menuParagraph() {
    return "If the most recent on-screen content is a numbered selection menu (lines like \"❯ 1. "
           "Yes\", \"  2. No\", or \"1) ...\"), the session is a keyboard picker — typing a "
           "sentence does nothing. To act on it, use action \"submit\" and set \"option\" to the "
           "number of the item to choose (for example 2); leave \"text\" empty. To only recommend, "
           "use \"suggest\" and name the option in \"text\" (for example: \"Choose 1 (Yes)\"). "
           "Apply your guidance above to decide whether to act and which option is appropriate.";
}

const char* plainSchema = "Reply with strict JSON only. Schema:\n"
                          "{\"action\": \"submit\" | \"suggest\" | \"nothing\",\n"
                          " \"text\": \"<one line, no trailing newline; empty when choosing a menu "
                          "option>\",\n"
                          " \"option\": <number of the numbered-menu item to choose, or null for a "
                          "text reply>,\n"
                          " \"reason\": \"<one short sentence the user will see>\"}";

// This replaces the plain schema and does not follow it: it ends with its own schema, which has
// the two extra booleans.
const char* selfAssessment =
    "Self-assessment: you are a fast, inexpensive model. After deciding, judge your OWN answer "
    "and include two extra booleans in the JSON:\n"
    "- \"tricky\": true ONLY if this decision is genuinely hard and a stronger reasoning model "
    "would likely give a meaningfully better answer. Default false.\n"
    "- \"needs_more_context\": true ONLY if the visible text above feels too thin to decide "
    "confidently. A stronger reasoning model will re-read this same on-screen text more "
    "carefully — you will not be shown additional scrollback. Default false.\n"
    "Set both false whenever you are confident — most of the time you should be.\n"
    "Reply with strict JSON only. Schema:\n"
    "{\"action\": \"submit\" | \"suggest\" | \"nothing\",\n"
    " \"text\": \"<one line, no trailing newline; empty when choosing a menu option>\",\n"
    " \"option\": <number of the numbered-menu item to choose, or null for a text reply>,\n"
    " \"reason\": \"<one short sentence the user will see>\",\n"
    " \"tricky\": true | false,\n"
    " \"needs_more_context\": true | false}";

} // namespace

// Debounce is 6 s and the gap after a finished call is 20 s. shouldCall is not a pure query: it
// records when a stop was first seen, so an extra call in this test can change later answers. It
// does not claim the session, though, which is why it can say yes at 12 s and again at 100 s.
TEST(SteeringEngine, ShouldCallFollowsTheDebounceTheGapAndTheFingerprint) {
    const SystemClock clock;
    SteeringEngine engine(nullptr, 6, 20, clock);
    const QString key = sampleAt(0, {}).identityKey();
    const auto ask = [&](double at, std::optional<AwaitingState> state,
                         const QString& tail = "❯ 1. Yes\n  2. No",
                         SteeringMode mode = SteeringMode::suggest) {
        return engine.shouldCall(sampleAt(at, state, tail), mode);
    };
    EXPECT_FALSE(ask(0, AwaitingState::agentReady, "x", SteeringMode::off));
    // If the off sample at 0 s had started the debounce, this would be due at exactly 6 s. It is
    // false because the first sighting is recorded here, at 6 s.
    EXPECT_FALSE(ask(6, AwaitingState::agentReady, "x")) << "off recorded no first stop";
    EXPECT_FALSE(ask(11.9, AwaitingState::agentAwaitingDecision, "x"))
        << "a switch between the two stops keeps the first sighting";
    // 12 - 6 = 6 s since the first sighting: the limit itself counts as due, whereas 5.9 s just
    // before did not.
    EXPECT_TRUE(ask(12, AwaitingState::agentReady, "x"));
    EXPECT_FALSE(ask(100, std::nullopt)) << "no state changes nothing";
    EXPECT_TRUE(ask(100, AwaitingState::agentReady, "x"));

    // A call finished at 10 s, for the screen "x".
    engine.reset(key);
    // reset forgot the earlier sighting, so an instant before the previous samples can start a new
    // debounce.
    EXPECT_FALSE(ask(0, AwaitingState::agentReady));
    EXPECT_FALSE(ask(5, AwaitingState::agentReady)) << "5 s is inside the debounce";
    EXPECT_TRUE(
        engine.claimIfDue(sampleAt(6, AwaitingState::agentReady, "x"), SteeringMode::autoSteer));
    EXPECT_FALSE(ask(7, AwaitingState::agentReady, "y")) << "claimed";
    // Releasing ends the claim and stores what the next decision needs: the screen that was
    // answered and the time the call finished. The gap runs from that finish at 10 s, not from the
    // claim at 6 s, so 29 s is one second early and 30 s is due.
    engine.release(key, SteeringEngine::fingerprint("x"), start.addSecs(10));
    EXPECT_FALSE(ask(29, AwaitingState::agentReady, "y"));
    EXPECT_TRUE(ask(30, AwaitingState::agentReady, "y"));
    // Debounce and gap have long passed, so the fingerprint alone holds this back; "y" was
    // accepted at 30 s because its screen was new.
    EXPECT_FALSE(ask(300, AwaitingState::agentReady, "x")) << "the same screen as the last call";

    // Busy between two stops restarts the debounce, and the screen may repeat.
    EXPECT_FALSE(ask(301, AwaitingState::agentBusy));
    // The first sighting after the busy spell is at 302 s, so 307.9 s is too early and 308 s is
    // due. Screen "x" is accepted again because the busy sample also cleared the stored
    // fingerprint.
    EXPECT_FALSE(ask(302, AwaitingState::agentReady, "x"));
    EXPECT_FALSE(ask(307.9, AwaitingState::agentReady, "x"));
    EXPECT_TRUE(ask(308, AwaitingState::agentReady, "x"));
}

TEST(SteeringEngine, ClaimIfDueLetsOneSampleOfASessionThrough) {
    const SystemClock clock;
    SteeringEngine engine(nullptr, 6, 20, clock);
    // Called for its side effect: it records the first sighting at 0 s, without which the claim at
    // 6 s would itself be the first and be refused.
    engine.shouldCall(sampleAt(0, AwaitingState::agentReady), SteeringMode::suggest);
    const SteeringSample due = sampleAt(6, AwaitingState::agentReady);
    EXPECT_TRUE(engine.claimIfDue(due, SteeringMode::suggest));
    EXPECT_TRUE(engine.isInFlight(due.identityKey()));
    // Debounce is still satisfied half a second later, so the claim is what refuses this one. It
    // prevents two calls running at once for a session.
    EXPECT_FALSE(
        engine.claimIfDue(sampleAt(6.5, AwaitingState::agentReady), SteeringMode::suggest));
}

TEST(SteeringEngine, PromptsAreExact) {
    // Body text is trimmed, and blank session instructions add no heading. Between this call and
    // the next the last two flags flip: the second prompt gains the sentence that disables
    // auto-submission and has the self-assessment in place of the plain schema.
    EXPECT_EQ(SteeringEngine::buildSystemPrompt("\n  Body text.  \n", " \n ", true, true, false),
              "Body text.\n\n" + menuParagraph() + "\n\n" + plainSchema);
    // An empty body still takes its place in the prompt, hence the blank line at the very start.
    EXPECT_EQ(SteeringEngine::buildSystemPrompt("", "  Keep tests green. ", true, false, true),
              "\n\nAdditional instructions for this specific session:\nKeep tests green.\n\n"
              "Auto-submission is disabled for this call. Use the actions \"suggest\" or "
              "\"nothing\" only.\n\n" +
                  menuParagraph() + "\n\n" + selfAssessment);

    const std::pair<std::optional<AwaitingState>, const char*> lines[] = {
        {AwaitingState::agentAwaitingDecision,
         "Assistant is waiting for the user to pick an option."},
        {AwaitingState::agentReady,
         "Assistant has finished its last turn and the input prompt is ready."},
        {AwaitingState::agentReadyUserTyping,
         "Assistant has finished its last turn and the user is mid-draft."},
        {AwaitingState::agentBusy, "Stopping point."},
        {AwaitingState::shellAfterAgent, "Stopping point."},
        {std::nullopt, "Stopping point."},
    };
    // The screen text goes in untrimmed, so its own line break and the one before the closing
    // dashes leave an empty line. States that are not a stop, and a missing state, share the
    // neutral wording.
    for (const auto& [state, line] : lines)
        EXPECT_EQ(SteeringEngine::buildUserContent(sampleAt(0, state, " tail \n")),
                  QString("State: ") + line +
                      "\n\nMost recent on-screen text:\n---\n tail \n\n---");
}

// Extra fields are read leniently, but "action" must match exactly. A submit with blank text is
// still decoded as a submit; turning it into nothing happens later, in runCall. " true" with a
// leading blank is not a true flag, while the option " 3 " is read as 3.
TEST(SteeringEngine, DecodeReplyReadsLeniently) {
    using Reply = SteeringEngine::DecodedReply;
    const std::pair<const char*, Reply> readable[] = {
        {"```json\n{\"action\": \"suggest\", \"text\": \"Run tests\", \"reason\": \"r\"}\n```",
         {Action::suggest, "Run tests", "r", false, false, std::nullopt}},
        {R"({"action": "submit", "text": "  ", "option": null, "tricky": "TRUE"})",
         {Action::submit, "  ", "", true, false, std::nullopt}},
        {R"({"action": "submit", "option": 2, "needs_more_context": 1, "text": 5})",
         {Action::submit, "", "", false, true, 2}},
        {R"({"action": "nothing", "option": " 3 ", "tricky": " true"})",
         {Action::nothing, "", "", false, false, 3}},
    };
    for (const auto& [text, expected] : readable)
        EXPECT_EQ(SteeringEngine::decodeReply(text), expected) << text;

    // Capitalised, "Submit" is not a known action and fails the whole reply. The 300 x's make the
    // reply long enough to show that the message quotes only its first 200 characters.
    const QString capitalised = R"({"action": "Submit", "text": ")" + QString(300, 'x') + "\"}";
    for (const QString& bad : {capitalised, QString("not json"), QString("[1, 2]")}) {
        try {
            SteeringEngine::decodeReply(bad);
            // Without this line a reply that decoded by mistake would pass unnoticed, since the
            // checks sit in the catch block.
            ADD_FAILURE() << "decoded " << bad.toStdString();
        } catch (const OpenAIChatError& error) {
            EXPECT_EQ(error.kind(), OpenAIChatError::Kind::decodingFailed);
            EXPECT_EQ(error.text(), "Could not parse a steering reply out of: " + bad.left(200));
        }
    }
}

// Options are kept only from 1 to 9, after a fraction is dropped: 9.7 gives 9, while 10 and 12
// give nothing. Strings may have blanks, tabs or a plus sign around the digit, but not a line
// break. The huge values matter because converting an out-of-range double to an integer is
// undefined in C++, so the range must be checked before the cast.
TEST(SteeringEngine, FieldReadersKeepMenuNumbersAndSafeIntegers) {
    const std::pair<const char*, std::optional<qint64>> options[] = {
        {R"({"o": 2})", 2},      {R"({"o": 9.7})", 9},
        {R"({"o": "3"})", 3},    {R"({"o": " +4\t"})", 4},
        {R"({"o": "-1"})", {}},  {R"({"o": 12})", {}},
        {R"({"o": 0})", {}},     {R"({"o": 10})", {}},
        {R"({"o": "4\n"})", {}}, {R"({"o": "2x"})", {}},
        {R"({"o": null})", {}},  {R"({})", {}},
        {R"({"o": 1e300})", {}}, {R"({"o": -1e300})", {}},
        {R"({"o": true})", {}},  {R"({"o": "99999999999999999999"})", {}},
    };
    for (const auto& [text, expected] : options)
        EXPECT_EQ(SteeringEngine::intField(objectFrom(text), "o"), expected) << text;

    // For numbers, anything other than zero is true, even -0.5. Strings must spell "true" in some
    // case, without padding.
    const std::pair<const char*, bool> flags[] = {
        {R"({"f": true})", true},   {R"({"f": "TRUE"})", true}, {R"({"f": 1})", true},
        {R"({"f": -0.5})", true},   {R"({"f": 0})", false},     {R"({"f": " true"})", false},
        {R"({"f": "yes"})", false}, {R"({"f": null})", false},  {R"({})", false},
    };
    for (const auto& [text, expected] : flags)
        EXPECT_EQ(SteeringEngine::boolField(objectFrom(text), "f"), expected) << text;
}

class SteeringEngineCall : public ::testing::Test {
protected:
    // Session id and name match those of sampleAt, so the configuration and the sample describe
    // one session. "heavy" is the use case sent with the second request when escalation is
    // allowed.
    SteeringContext context(bool allowEscalation) const {
        PerSessionSteeringConfig config{sampleAt(0, {}).serverId,
                                        std::nullopt,
                                        "work",
                                        SteeringMode::autoSteer,
                                        std::nullopt,
                                        "",
                                        ""};
        return {config,          SteeringPrompt::seedBuiltIn(),
                "key-1",         "pelicarte_steering",
                allowEscalation, "heavy"};
    }
    // Goes straight to runCall without claiming first, so debounce and gap play no part in these
    // tests. An error thrown by the call reaches the test through here.
    SteeringSuggestion run(bool allowEscalation) {
        return pelicarte::testing::runTask(engine.runCall(
            sampleAt(6, AwaitingState::agentAwaitingDecision), context(allowEscalation)));
    }
    // A body that is not JSON gives an empty object, so the field checks fail on a missing value
    // and do not crash. The index must be below the number of requests already received.
    QJsonObject body(qsizetype index) const {
        return QJsonDocument::fromJson(gateway.requests().at(index).body).object();
    }

    // Members are built in the order declared, and the engine's initializer uses the gateway's
    // URL, the address of the network manager and the clock. These must stay above it; destruction
    // in reverse order also lets the engine go before them.
    FakeAIGateway gateway;
    QNetworkAccessManager network;
    const QDateTime now = start.addSecs(42);
    const FollowedClock clock{now};
    SteeringEngine engine{std::make_shared<GatewayChatClient>(
                              GatewayChatClient::Configuration{.endpoint = gateway.callURL(),
                                                               .session = &network,
                                                               .useCase = "pelicarte_steering",
                                                               .featureTag = "pelicarte.steering"}),
                          6, 20, clock};
    // The delimiter j is needed because the text contains a closing parenthesis followed by a
    // quote, after "Yes", which would end a plain raw string there.
    const QString tricky =
        R"j({"action": "suggest", "text": "Choose 1 (Yes)", "reason": "unsure", "tricky": true})j";
};

// The tricky flag in the first reply triggers a second request with the same user content. That
// request drops the self-assessment, so the second reply is not asked whether to escalate again,
// and its answer replaces the first.
TEST_F(SteeringEngineCall, EscalatesOnceWhenAllowed) {
    gateway.script(
        {{FakeAIGateway::textReply(tricky)},
         {FakeAIGateway::textReply(
             R"({"action": "submit", "text": "", "option": 2, "reason": "No is safe"})")}});
    const SteeringSuggestion suggestion = run(true);
    // ASSERT stops the test here if the second request is absent, before body(1) reads it.
    ASSERT_EQ(gateway.requests().size(), 2);
    EXPECT_EQ(body(0).value("use_case").toString(), "pelicarte_steering");
    EXPECT_TRUE(body(0).value("system_prompt").toString().contains("Self-assessment"));
    EXPECT_EQ(body(1).value("use_case").toString(), "heavy");
    EXPECT_FALSE(body(1).value("system_prompt").toString().contains("Self-assessment"));
    EXPECT_EQ(body(1).value("user_content"), body(0).value("user_content"));
    EXPECT_EQ(suggestion.action, Action::submit);
    EXPECT_EQ(suggestion.selectionNumber, 2);
    EXPECT_TRUE(suggestion.usedStrongerModel);
    // The time comes from the engine's clock, at 42 s, and not from the sample, taken at 6 s.
    EXPECT_EQ(suggestion.producedAt, now);
    EXPECT_EQ(suggestion.promptId, SteeringPrompt::seedBuiltIn().id);
    EXPECT_EQ(suggestion.promptLabel, "Keep moving when confident");
}

// An error in the second call is swallowed because a usable answer already exists. The count of
// two shows that the failed request is not repeated.
TEST_F(SteeringEngineCall, AFailedEscalationKeepsTheFirstAnswer) {
    gateway.script({{FakeAIGateway::textReply(tricky)}, {HttpReply{500, {}, "down"}}});
    const SteeringSuggestion suggestion = run(true);
    EXPECT_EQ(gateway.requests().size(), 2);
    EXPECT_EQ(suggestion.text, "Choose 1 (Yes)");
    EXPECT_FALSE(suggestion.usedStrongerModel);
}

TEST_F(SteeringEngineCall, NoEscalationMeansOneCallAndAFirstFailureIsThrown) {
    // The script spans both runs: run(false) takes the first reply, leaving the 401 for the first
    // request of run(true).
    gateway.script({{FakeAIGateway::textReply(tricky)}, {HttpReply{401, {}, "expired"}}});
    // The reply says tricky, yet escalation is off, so the flag is ignored and the first answer
    // stands.
    EXPECT_EQ(run(false).reason, "unsure");
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_FALSE(body(0).value("system_prompt").toString().contains("Self-assessment"));
    // With no earlier answer to fall back on, the error must reach the caller with its HTTP
    // status, even though escalation is allowed.
    try {
        run(true);
        ADD_FAILURE() << "a 401 came back as a suggestion";
    } catch (const OpenAIChatError& error) {
        EXPECT_EQ(error.status(), 401);
    }
}

// With neither text nor a menu number there is nothing to type, so the submit is downgraded. Text
// made of blanks and line breaks counts as empty; a valid option would keep the submit, as in the
// escalation test, where the text is empty and the option is 2.
TEST_F(SteeringEngineCall, AnEmptySubmitBecomesNothing) {
    gateway.script(
        {{FakeAIGateway::textReply(R"({"action": "submit", "text": " \n", "option": null})")}});
    EXPECT_EQ(run(false).action, Action::nothing);
}
