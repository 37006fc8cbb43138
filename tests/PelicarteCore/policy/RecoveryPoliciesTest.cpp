/*
 * Exercises the decisions that bring things back after a failure, such as resuming an agent,
 * repairing the display, re-arming recovery and retrying a restore, along with the rule for
 * collapsing during work. The policies hold only limits and delays here; attempt counts and times
 * come in with each call. Limits are tested on both sides because they differ: the repair debounce
 * allows its exact bound, while the restore retry refuses it.
 */
#include "PelicarteCore/policy/DeadAgentAutoResumePolicy.h"
#include "PelicarteCore/policy/DisplaySelfHealPolicy.h"
#include "PelicarteCore/policy/HideWhileWorking.h"
#include "PelicarteCore/policy/LaunchRestoreRetryPolicy.h"
#include "PelicarteCore/policy/PeriodicRecoveryRearmPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Times are built as offsets from this fixed instant, so no test has to sleep or read the real
// clock.
const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

} // namespace

// The first two cases show the delay staying at 1500 for each permitted attempt. The others each
// break one condition, and a refusal resets the delay to 0.
TEST(DeadAgentAutoResumePolicy, Decide) {
    const DeadAgentAutoResumePolicy policy{1500, 2};
    using D = DeadAgentAutoResumePolicy::Decision;
    const std::optional<QString> id = QString("conv");
    EXPECT_EQ(policy.decide(true, id, false, false, 0), (D{true, 1500}));
    EXPECT_EQ(policy.decide(true, id, false, false, 1), (D{true, 1500}));
    // The count is of attempts already made, so 2 means both are spent.
    EXPECT_EQ(policy.decide(true, id, false, false, 2), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, QString(""), false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, std::nullopt, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(false, id, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, id, false, true, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, id, true, false, 0), (D{false, 0}));
}

// Both checks read the same state, but the trigger decides what it means. A busy agent has
// recovered from a rate limit, whereas one awaiting a decision has not.
TEST(DeadAgentAutoResumePolicy, StuckAndRecoveredByTrigger) {
    using T = DeadAgentAutoResumePolicy::Trigger;
    using S = AwaitingState;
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
    // Text and trigger must convert with the exact spelling, since a difference in case alone
    // already gives no trigger.
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerFromText("rateLimited"), T::rateLimited);
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerFromText("deadshell"), std::nullopt);
    EXPECT_EQ(DeadAgentAutoResumePolicy::triggerText(T::deadShell), "deadShell");
}

// The second time is the last repair. Without it the repair is immediate; with it, 5 s must have
// passed, and 4999 ms falls short.
TEST(DisplaySelfHealPolicy, DebounceIsInclusive) {
    const DisplaySelfHealPolicy policy{5};
    EXPECT_TRUE(policy.decide(true, t0, std::nullopt).shouldRepair);
    EXPECT_TRUE(policy.decide(true, t0.addSecs(5), t0).shouldRepair);
    EXPECT_FALSE(policy.decide(true, t0.addMSecs(4999), t0).shouldRepair);
    // The first argument must be true even when no earlier repair stands in the way.
    EXPECT_FALSE(policy.decide(false, t0, std::nullopt).shouldRepair);
}

// The attempt number picks the delay: 0 gives 5, and numbers past index 2 stay at 60. Attempts
// have no upper limit, so 1000 is still accepted, but -1 is refused.
TEST(PeriodicRecoveryRearmPolicy, LastDelayRepeatsWithoutLimit) {
    const PeriodicRecoveryRearmPolicy policy{{5, 15, 60}};
    using D = PeriodicRecoveryRearmPolicy::Decision;
    EXPECT_EQ(policy.decide(true, false, true, false, false, 0), (D{true, 5}));
    EXPECT_EQ(policy.decide(true, false, true, false, false, 3), (D{true, 60}));
    EXPECT_EQ(policy.decide(true, false, true, false, false, 1000), (D{true, 60}));
    EXPECT_EQ(policy.decide(true, false, true, false, false, -1), (D{false, 0}));
    EXPECT_EQ(policy.decide(false, false, true, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, true, true, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, false, false, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, true, true, false, 0), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, false, true, false, true, 0), (D{false, 0}));
    // An empty delay list turns re-arming off entirely.
    EXPECT_EQ(PeriodicRecoveryRearmPolicy{{}}.decide(true, false, true, false, false, 0),
              (D{false, 0}));
}

// The time bound is exclusive: 9999 ms still allows a retry and 10 s does not. The attempt bound
// works alone, refusing attempt 3 with no time elapsed.
TEST(LaunchRestoreRetryPolicy, ElapsedBoundIsExclusive) {
    const LaunchRestoreRetryPolicy policy{3, 10};
    EXPECT_TRUE(policy.shouldRetry(0, t0, t0.addMSecs(9999)));
    EXPECT_FALSE(policy.shouldRetry(0, t0, t0.addSecs(10)));
    EXPECT_FALSE(policy.shouldRetry(3, t0, t0));
}

// Each refusal differs from the first call in one argument, so a failing line points to the
// condition that was lost.
TEST(HideWhileWorking, CollapsesOnlyWhenEveryConditionHolds) {
    EXPECT_TRUE(HideWhileWorking::shouldCollapse(true, true, false, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, true, false, true));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, true, true, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, true, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, true, false, false, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(true, false, false, true, false, false));
    EXPECT_FALSE(HideWhileWorking::shouldCollapse(false, true, false, true, false, false));
}
