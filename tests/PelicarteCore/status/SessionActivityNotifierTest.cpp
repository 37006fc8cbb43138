/*
 * Feeds a sequence of timed samples, each a state and a screen text, to the notifier and checks
 * which events come out of each step. What is remembered between samples lives in a Memory that
 * the caller owns and passes in, so the order of the calls in a test matters and each scenario
 * starts with a fresh Samples.
 */
#include "PelicarteCore/status/SessionActivityNotifier.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using Event = SessionActivityNotifier::Event;
using State = AwaitingState;

namespace {

// One session sampled every few seconds on a clock the test moves.
class Samples {
public:
    // Seconds count from the fixed start, not from the previous sample, and step updates memory
    // for the next call.
    QList<Event> at(int seconds, std::optional<State> state, const char* screen) {
        return notifier.step(memory, state, QString::fromUtf8(screen), start.addSecs(seconds));
    }

    SessionActivityNotifier notifier;
    SessionActivityNotifier::Memory memory;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

using Events = QList<Event>;

} // namespace

TEST(SessionActivityNotifier, ReadyWaitsForAStillScreenAndIsDebounced) {
    Samples s;
    EXPECT_EQ(s.at(0, State::agentBusy, "a"), Events{});
    EXPECT_EQ(s.at(8, State::agentReady, "b"), Events{});
    // The screen went from "a" to "b" at 8, so the ready state is held back until 16 shows "b"
    // again.
    EXPECT_EQ(s.at(16, State::agentReady, "b"), Events{Event::becameReady});
    EXPECT_EQ(s.at(24, State::agentReady, "b"), Events{});
    // A second turn ending 20 s later is swallowed and never reported later.
    EXPECT_EQ(s.at(28, State::agentBusy, "c"), Events{});
    EXPECT_EQ(s.at(36, State::agentReady, "c"), Events{});
    // The swallowed turn must leave nothing pending, or the next still sample at 44 would report
    // it late.
    EXPECT_FALSE(s.memory.pendingReadyFromActive);
    EXPECT_EQ(s.at(44, State::agentReady, "c"), Events{});
    // Past the debounce a finished turn is reported again, also after a decision.
    EXPECT_EQ(s.at(60, State::agentAwaitingDecision, "d"), Events{Event::becameAwaitingDecision});
    // 52 s have passed since the report at 16, and the screen has not changed since 60, so one
    // sample is enough.
    EXPECT_EQ(s.at(68, State::agentReady, "d"), Events{Event::becameReady});
}

TEST(SessionActivityNotifier, StuckOncePerUnchangedStretch) {
    Samples s;
    for (int t = 0; t <= 88; t += 8)
        EXPECT_EQ(s.at(t, State::agentBusy, "same"), Events{}) << t;
    // Unchanged for 88 s is not yet stuck, and 96 s is. The samples at 200 and 202 narrow the
    // limit: the new text dates from 112, so 88 s stays silent and 90 s reports.
    EXPECT_EQ(s.at(96, State::agentBusy, "same"), Events{Event::becameStuck});
    EXPECT_EQ(s.at(104, State::agentBusy, "same"), Events{});
    EXPECT_EQ(s.at(112, State::agentBusy, "changed"), Events{});
    EXPECT_EQ(s.at(200, State::agentBusy, "changed"), Events{});
    EXPECT_EQ(s.at(202, State::agentBusy, "changed"), Events{Event::becameStuck});
}

TEST(SessionActivityNotifier, ExitAndDecisionTransitions) {
    Samples first;
    // With no earlier state there is no transition, so a session first met at a shell reports no
    // exit.
    EXPECT_EQ(first.at(0, State::shellAfterAgent, "$"), Events{});

    Samples s;
    EXPECT_EQ(s.at(0, State::agentReady, "a"), Events{});
    EXPECT_EQ(s.at(8, State::shellAfterAgent, "$"), Events{Event::agentExited});
    EXPECT_EQ(s.at(16, State::shellAfterAgent, "$"), Events{});
    EXPECT_EQ(s.at(24, State::agentReadyUserTyping, "draft"), Events{});
    // A decision is not announced when it follows the user's own typing; below, the same state
    // after a busy agent is.
    EXPECT_EQ(s.at(32, State::agentAwaitingDecision, "menu"), Events{});
    EXPECT_EQ(s.at(40, State::shellAfterAgent, "$"), Events{Event::agentExited});

    Samples d;
    EXPECT_EQ(d.at(0, State::agentBusy, "a"), Events{});
    EXPECT_EQ(d.at(8, State::agentAwaitingDecision, "menu"), Events{Event::becameAwaitingDecision});
    EXPECT_EQ(d.at(16, State::agentAwaitingDecision, "menu"), Events{});
}

TEST(SessionActivityNotifier, ASampleWithoutVerdictChangesNothing) {
    Samples s;
    s.at(0, State::agentBusy, "a");
    const SessionActivityNotifier::Memory before = s.memory;
    EXPECT_EQ(s.at(8, std::nullopt, "other"), Events{});
    EXPECT_EQ(s.memory, before);
    // The screen is compared with "a" from second 0, so ready comes at once. Had the sample
    // without verdict stored "other", this would count as a change and have to wait.
    EXPECT_EQ(s.at(16, State::agentReady, "a"), Events{Event::becameReady});
}
