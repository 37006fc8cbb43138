/*
 * Follows the automatic resume of an exited agent from the decision to its logged outcome, with
 * server and clock under the test's control. A decision marks the session, counts an attempt and
 * starts a delay; after it the session's state is looked at again, and the launcher is typed or
 * the attempt is aborted. The manual sleeper holds these waits until a test advances it, so 1.5 s
 * of delay and 9 s of checking can be stepped through exactly. Tests change the state or the
 * server between steps, then read the mark, the attempt count, the log and the completions.
 */
#include "../model/ManualSleeper.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"
#include "support/model/ToldConversations.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_auto_resume_test {

class AppModelAutoResumeTest : public ::testing::Test {
protected:
    // The scripted server and the sleeper go into the fixture's dependencies before make() builds
    // the model from them. The session starts out ready for a resume: saved server, setting on,
    // Claude conversation known, and a shell where the agent was.
    void SetUp() override {
        scripted.install(fixture);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                return sleeper.sleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        model->preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
        QObject::connect(&model->accountResume(), &AccountResume::automaticResumeAttemptDidComplete,
                         [this] { ++completions; });
        // This pause does not run on the manual sleeper, so it is cut to a millisecond to keep the
        // failure test quick.
        model->accountResume().autoResumeInPlace().failurePause = 1ms;
        // The apostrophe in the id is there to put the shell quoting of the typed command to the
        // test.
        setConversation(ProviderSessionRef::claude(QStringLiteral("abc'd"), std::nullopt));
        setState(AwaitingState::shellAfterAgent);
    }
    // The model goes first, and the attempts it stops end while the scripted server they close
    // their connections on is still there.
    void TearDown() override {
        fixture.model.reset();
        ManualSleeper::drain();
    }

    void setConversation(const ProviderSessionRef& ref) {
        tellConversation(model->sessionTitlesService(), {box.id, key.sessionName, key.socketName},
                         ref);
    }
    // Hands over a table with this one session, or an empty table for nullopt, which stands for a
    // session whose state is unknown.
    void setState(std::optional<AwaitingState> state) {
        QHash<SessionStateKey, AwaitingState> states;
        if (state)
            states.insert(key, *state);
        pelicarte::testing::SampledValues(model->statusSamplingService()).states(states);
    }
    // Draining lets the new attempt run up to its first wait, so that a following advance() covers
    // the whole delay.
    void consider(AutoResumeTrigger trigger = AutoResumeTrigger::deadShell) {
        model->accountResume().considerAutoResumeInPlace(key, trigger);
        ManualSleeper::drain();
    }
    // Gives the matching messages of the "auto-resume" category in log order, so that tests can
    // check both their text and their number.
    QStringList messages(const QString& containing) const {
        QStringList found;
        for (const DiagnosticEntry& entry : fixture.log.snapshot())
            if (entry.category == "auto-resume" && entry.message.contains(containing))
                found.append(entry.message);
        return found;
    }

    AppModelFixture fixture;
    // Takes its clock from the fixture, so it has to be declared after it.
    ManualSleeper sleeper{fixture.now};
    ScriptedServer scripted;
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    SessionStateKey key{box.id, QStringLiteral("work-1"), QStringLiteral("default")};
    int completions = 0;
};

TEST_F(AppModelAutoResumeTest, RefusesWithoutTheSettingOrAClaudeConversation) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, false);
    consider();
    EXPECT_FALSE(model->accountResume().isAutoResumedInPlace(key));

    model->preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
    ProviderSessionRef codex;
    codex.agentKind = AgentKind::codex;
    codex.sessionId = QStringLiteral("019a-codex");
    setConversation(codex);
    // A trigger other than the dead shell does not get a Codex conversation past the check either.
    consider(AutoResumeTrigger::rateLimited);
    // An id of nothing but spaces counts as no conversation.
    setConversation(ProviderSessionRef::claude(QStringLiteral("   "), std::nullopt));
    consider();
    EXPECT_FALSE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 0);
    // Far beyond the 1.5 s delay, so an attempt that had been started unnoticed would have
    // connected by now.
    sleeper.advance(20s);
    EXPECT_EQ(scripted.connects, 0);
}

TEST_F(AppModelAutoResumeTest, TypesTheResumeLauncherAndStaysMarkedOnceRecovered) {
    consider();
    EXPECT_TRUE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 1);
    // One millisecond short of the delay nothing has connected; the next millisecond completes
    // 1500 ms and the command is sent.
    sleeper.advance(1499ms);
    EXPECT_EQ(scripted.connects, 0);
    sleeper.advance(1ms);
    ASSERT_EQ(scripted.commands.size(), 1);
    // Inside single quotes an apostrophe closes the quote, is escaped and opens it again: abc'd
    // becomes 'abc'\''d', which a shell reads back as one argument.
    EXPECT_EQ(scripted.commands[0],
              *SessionCreation::sendKeysCommand("work-1", "kcr next 'abc'\\''d' 1-200", "default"));
    EXPECT_EQ(messages("Typed '"),
              QStringList{"Typed 'kcr next 'abc'\\''d' 1-200' into 'work-1' (trigger: deadShell)"});

    setState(AwaitingState::agentBusy);
    // The check after typing is over within 9 s; it finds the agent busy and so counts the attempt
    // as recovered.
    sleeper.advance(9s);
    EXPECT_EQ(messages("\"outcome\":\"recovered\"").size(), 1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(scripted.closes, 1);

    // The agent exits again, but the mark left by the recovery blocks a second resume, so the
    // number of commands stays at 1.
    setState(AwaitingState::shellAfterAgent);
    consider();
    sleeper.advance(20s);
    EXPECT_EQ(scripted.commands.size(), 1);
}

TEST_F(AppModelAutoResumeTest, ASessionTheSweepsLoseStartsItsResumesAfresh) {
    consider();
    ASSERT_TRUE(model->accountResume().isAutoResumedInPlace(key));
    PaneTail other;
    other.sessionName = QStringLiteral("other");
    other.socketName = key.socketName;
    // One sweep of the server without work-1 is not enough to forget it, which guards against a
    // single incomplete listing. The second in a row clears both the mark and the count.
    model->statusSamplingService().applyPaneTails({other}, box.id);
    EXPECT_TRUE(model->accountResume().isAutoResumedInPlace(key));

    model->statusSamplingService().applyPaneTails({other}, box.id);
    EXPECT_FALSE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 0);
}

TEST_F(AppModelAutoResumeTest, AFocusedSessionAbortsAndRefundsTheAttempt) {
    consider();
    // The window is registered during the delay, after the decision was made, so it is the second
    // look that stops the attempt. Unlike a failure, an abort gives the attempt back: the count
    // returns to 0, and the mark goes too.
    model->sessionWindowsAsking().registerPoppedOutWindow(box.id, "work-1",
                                                          QStringLiteral("default"));
    sleeper.advance(1500ms);
    EXPECT_EQ(messages("Aborted for 'work-1': no longer safe to resume").size(), 1);
    EXPECT_EQ(messages("\"outcome\":\"aborted\"").size(), 1);
    EXPECT_FALSE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(scripted.connects, 0);
}

TEST_F(AppModelAutoResumeTest, AbortsOrGoesOnByTriggerAndStateAfterTheDelay) {
    // The state here is the one found after the delay. An agent waiting for a decision stops a
    // dead-shell resume but not a rate-limited one, and an unknown state stops the dead-shell
    // resume as well.
    const struct {
        AutoResumeTrigger trigger;
        std::optional<AwaitingState> state;
        int typed;
    } cases[] = {
        {AutoResumeTrigger::deadShell, AwaitingState::agentAwaitingDecision, 0},
        {AutoResumeTrigger::rateLimited, AwaitingState::agentAwaitingDecision, 1},
        {AutoResumeTrigger::deadShell, std::nullopt, 0},
    };
    // Every case gets its own model, clock and server, since a mark or count left by one case
    // would change the next decision.
    for (const auto& c : cases) {
        AppModelFixture localFixture;
        ManualSleeper localSleeper{localFixture.now};
        ScriptedServer localServer;
        localServer.install(localFixture);
        localFixture.dependencies.commandPollingSleep =
            sleepingBy([&](quint64 ns, CancellationToken token) {
                return localSleeper.sleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        AppModel& local = localFixture.make();
        saveServers(local.savedServersService(), {box});
        local.preferencesAsking().setSwitch(Preferences::Switch::autoResumeExitedAgents, true);
        tellConversation(local.sessionTitlesService(), {box.id, key.sessionName, key.socketName},
                         ProviderSessionRef::claude("abc", std::nullopt));
        pelicarte::testing::SampledValues(local.statusSamplingService())
            .states({{key, AwaitingState::shellAfterAgent}});
        // The decision is made while the shell is showing, so all cases pass it alike and differ
        // only in what follows.
        local.accountResume().considerAutoResumeInPlace(key, c.trigger);
        ManualSleeper::drain();
        QHash<SessionStateKey, AwaitingState> after;
        if (c.state)
            after.insert(key, *c.state);
        pelicarte::testing::SampledValues(local.statusSamplingService()).states(after);
        localSleeper.advance(1500ms);
        EXPECT_EQ(localServer.commands.size(), c.typed);
        localSleeper.advance(9s);
        // Locals are destroyed in reverse order: without this reset the server and the sleeper
        // would be gone before the model that uses them.
        localFixture.model.reset();
        ManualSleeper::drain();
    }
}

TEST_F(AppModelAutoResumeTest, ThreeUnrecoveredAttemptsUseUpTheBudget) {
    consider();
    // One round is 1.5 s of delay plus 9 s of checking. The state stays at the shell, so three
    // rounds use up the attempts, and the fourth shows that no further one follows.
    for (int round = 0; round < 4; ++round)
        sleeper.advance(10500ms);
    EXPECT_EQ(scripted.commands.size(), 3);
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 3);
    EXPECT_EQ(
        messages("' not recovered (state: shellAfterAgent); retrying if attempts remain").size(),
        3);
    EXPECT_EQ(messages("\"post_state\":\"shellAfterAgent\"").size(), 3);
    EXPECT_EQ(completions, 3);

    consider();
    sleeper.advance(20s);
    EXPECT_EQ(scripted.commands.size(), 3);
    // An attempt that did not recover leaves no mark, so here it is the used-up count that refuses
    // the resume.
    EXPECT_FALSE(model->accountResume().isAutoResumedInPlace(key));
}

TEST_F(AppModelAutoResumeTest, AFailedConnectionLogsPausesAndDecidesAgain) {
    // Connecting throws this until it is cleared, so the first attempt ends before a command is
    // sent.
    scripted.connectFailure = std::make_exception_ptr(SSHError::channelClosed());
    consider();
    sleeper.advance(1500ms);
    EXPECT_EQ(messages("Failed for 'work-1': ").size(), 1);
    EXPECT_EQ(messages("\"outcome\":\"failed\"").size(), 1);
    // The failure pause is real time, then a fresh decision with its own delay.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return model->accountResume().autoResumeAttemptCount(key) == 2; }));
    // The second attempt is counted but still in its delay, so just the failed one has completed.
    // The count of 2 shows that a failure is not refunded.
    EXPECT_EQ(completions, 1);
    // Cleared before the clock moves, so that the waiting attempt finds a working server.
    scripted.connectFailure = nullptr;
    sleeper.advance(1500ms);
    EXPECT_EQ(scripted.commands.size(), 1);
}

TEST_F(AppModelAutoResumeTest, AnUnsavedServerStaysMarkedAndTypesNothing) {
    saveServers(model->savedServersService(), {});
    consider();
    sleeper.advance(20s);
    // The decision itself does not need the saved server, so the mark and the count are set; the
    // attempt then ends without a connection and without reporting completion.
    EXPECT_TRUE(model->accountResume().isAutoResumedInPlace(key));
    EXPECT_EQ(model->accountResume().autoResumeAttemptCount(key), 1);
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_EQ(completions, 0);
}

} // namespace app_model_auto_resume_test
