/*
 * Feeds sequences of agent states to a watcher and checks which events it reports. The watcher
 * keeps nothing itself: its progress lives in a Memory object that the caller owns and passes to
 * step() and arm().
 */
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelicarte;

namespace {

using S = AwaitingState;
using E = DoSomethingForMeWatcher::Event;
using Sample = std::optional<S>;

// Arms while `before` is showing, then feeds the samples and collects the events.
std::vector<std::optional<E>> run(Sample before, const std::vector<Sample>& samples) {
    const DoSomethingForMeWatcher watcher;
    DoSomethingForMeWatcher::Memory memory;
    // The state already on screen is recorded before arming, so that what follows is judged as a
    // change from it.
    watcher.step(memory, before);
    watcher.arm(memory);
    std::vector<std::optional<E>> events;
    for (const Sample& sample : samples)
        events.push_back(watcher.step(memory, sample));
    return events;
}

} // namespace

TEST(DoSomethingForMeWatcher, Sequences) {
    using V = std::vector<std::optional<E>>;
    const auto none = std::nullopt;
    // A ready state alone does not complete; a busy phase must come first.
    EXPECT_EQ(run(S::agentReady, {S::agentReady, S::agentBusy, S::agentReady}),
              (V{none, none, E::completed}));
    // A decision prompt that stays up is reported once, and the later ready state still completes
    // the run.
    EXPECT_EQ(run(S::agentReady, {S::agentBusy, S::agentAwaitingDecision, S::agentAwaitingDecision,
                                  S::agentReady}),
              (V{none, E::needsReply, none, E::completed}));
    // A sample with no state does not break the busy phase.
    EXPECT_EQ(run(S::agentReady, {S::agentBusy, none, S::agentReady}),
              (V{none, none, E::completed}));
    // Dropping to the shell ends the phase without an event, and a later return to the agent does
    // not complete it.
    EXPECT_EQ(run(S::agentReady, {S::agentBusy, S::shellAfterAgent, S::agentReadyUserTyping}),
              (V{none, none, none}));
    // Stays armed: another busy phase completes again.
    EXPECT_EQ(run(none, {S::agentBusy, S::agentReady, S::agentBusy, S::agentReady}),
              (V{none, E::completed, none, E::completed}));
    // Without a busy phase a decision prompt does not fire.
    EXPECT_EQ(run(S::agentReady, {S::agentAwaitingDecision}), (V{none}));
}

TEST(DoSomethingForMeWatcher, MemoryUpdates) {
    const DoSomethingForMeWatcher watcher;
    DoSomethingForMeWatcher::Memory memory{false, S::agentReady, true};
    watcher.step(memory, S::agentBusy);
    EXPECT_EQ(memory, (DoSomethingForMeWatcher::Memory{false, S::agentBusy, true}));
    // Arming keeps the last state but clears the final flag, so work seen earlier cannot count for
    // the new watch.
    watcher.arm(memory);
    EXPECT_EQ(memory, (DoSomethingForMeWatcher::Memory{true, S::agentBusy, false}));
    watcher.step(memory, std::nullopt);
    EXPECT_EQ(memory, (DoSomethingForMeWatcher::Memory{true, S::agentBusy, false}));
}
