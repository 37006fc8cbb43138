/*
 * Covers the automatic resume of an agent: whether to try at all, and how the observed state is
 * read afterwards. The trigger matters for that reading, since the same state can mean recovery
 * for one trigger and being stuck for the other.
 */
#include "PelicarteCore/policy/DeadAgentAutoResumePolicy.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(DeadAgentAutoResumePolicy, Decide) {
    const DeadAgentAutoResumePolicy policy{1500, 2};
    using D = DeadAgentAutoResumePolicy::Decision;
    const std::optional<QString> id = QString("conv");
    // Attempts 0 and 1 fit the limit of 2 and both wait 1500; the delay does not grow.
    EXPECT_EQ(policy.decide(true, id, false, false, 0), (D{true, 1500}));
    EXPECT_EQ(policy.decide(true, id, false, false, 1), (D{true, 1500}));
    EXPECT_EQ(policy.decide(true, id, false, false, 2), (D{false, 0}));
    // An empty conversation id counts as missing, since there is nothing to resume.
    EXPECT_EQ(policy.decide(true, QString(""), false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, std::nullopt, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(false, id, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, id, false, true, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, id, true, false, 0), (D{false, 0}));
}

TEST(DeadAgentAutoResumePolicy, StuckAndRecoveredByTrigger) {
    using T = DeadAgentAutoResumePolicy::Trigger;
    using S = AwaitingState;
    // The two answers are not opposites: with no known state both are false. An agent awaiting a
    // decision has recovered from a dead shell but is still stuck when rate limited.
    const struct {
        T trigger;
        std::optional<S> state;
        bool stuck;
        bool recovered;
    } cases[] = {
        {T::deadShell, std::nullopt, false, false},
        {T::rateLimited, std::nullopt, false, false},
        {T::deadShell, S::shellAfterAgent, true, false},
        {T::rateLimited, S::shellAfterAgent, true, false},
        {T::deadShell, S::agentAwaitingDecision, false, true},
        {T::rateLimited, S::agentAwaitingDecision, true, false},
        {T::rateLimited, S::agentBusy, false, true},
        {T::deadShell, S::agentReadyUserTyping, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeadAgentAutoResumePolicy::isStillStuck(c.trigger, c.state), c.stuck);
        EXPECT_EQ(DeadAgentAutoResumePolicy::didRecover(c.trigger, c.state), c.recovered);
    }
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerFromText("rateLimited"), T::rateLimited);
    // The text form is case-sensitive, so "deadshell" yields no trigger.
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerFromText("deadshell"), std::nullopt);
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerText(T::deadShell), "deadShell");
}
