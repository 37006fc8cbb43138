/*
 * Exercises the decisions taken around a failing SSH connection: whether to reconnect, reattach,
 * re-arm, probe, pause or offer a host key reset. The policies are given the time, counts and
 * state as arguments, so the tests need no network and no waiting. Time-based cases measure from
 * the fixed t0 through at(), which lets them sit exactly on a limit or a millisecond before it.
 * The last two tests cover one policy through its two inputs, a typed error and a raw message.
 */
#include "PelicarteCore/policy/AuthFailureCircuitBreakerPolicy.h"
#include "PelicarteCore/policy/AutoReconnectPolicy.h"
#include "PelicarteCore/policy/ChannelLivenessPolicy.h"
#include "PelicarteCore/policy/ConnectionRecoveryPolicy.h"
#include "PelicarteCore/policy/HostKeyChangeRecovery.h"
#include "PelicarteCore/policy/SessionReattachPolicy.h"
#include "PelicarteCore/policy/StartupAttachRecoveryPolicy.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// A fixed UTC instant keeps the results independent of the machine's clock and time zone.
const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

// Takes fractions and negative values, so at(29.999) lies just before a 30 s limit and at(-5) lies
// before t0. Anything finer than a millisecond is cut off.
QDateTime at(double seconds) {
    return t0.addMSecs(qint64(seconds * 1000));
}

} // namespace

// The refusals here come from separate causes: attempt 3 of 3, a negative attempt, the first flag
// being off, and 60 s elapsed. A refusal carries a delay of 0.
TEST(AutoReconnectPolicy, BoundsAndBackoff) {
    const AutoReconnectPolicy policy{3, {100, 200, 400}, 60};
    using D = AutoReconnectPolicy::Decision;
    EXPECT_EQ(policy.decide(true, 0, t0, at(1)), (D{true, 100}));
    EXPECT_EQ(policy.decide(true, 2, t0, at(1)), (D{true, 400}));
    EXPECT_EQ(policy.decide(true, 3, t0, at(1)), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, -1, t0, at(1)), (D{false, 0}));
    EXPECT_EQ(policy.decide(false, 0, t0, at(1)), (D{false, 0}));
    // Reaching the time bound ends the reconnects; a clock that went back does not.
    EXPECT_EQ(policy.decide(true, 0, t0, at(60)), (D{false, 0}));
    EXPECT_EQ(policy.decide(true, 0, t0, at(59.999)), (D{true, 100}));
    // Five seconds before the start gives a negative elapsed time, which stays below the bound and
    // so still permits attempt 0.
    EXPECT_EQ(policy.decide(true, 0, t0, at(-5)), (D{true, 100}));

    const AutoReconnectPolicy longer{10, {100, 200, 400}, 60};
    EXPECT_EQ(longer.decide(true, 3, t0, at(1)), (D{true, 400}));
    EXPECT_EQ(longer.decide(true, 9, t0, at(1)), (D{true, 400}));
    const AutoReconnectPolicy noBackoff{10, {}, 60};
    EXPECT_EQ(noBackoff.decide(true, 4, t0, at(1)), (D{true, 0}));
}

// The argument counts attempts already made, so with a limit of 2 the value 2 is refused. Attempt
// 4 of 5 lies past the two listed delays and takes the last one, 1000.
TEST(SessionReattachPolicy, AttemptsAndBackoff) {
    using D = SessionReattachPolicy::Decision;
    const SessionReattachPolicy empty{2, {}};
    EXPECT_EQ(empty.decide(0), (D{true, 0}));
    EXPECT_EQ(empty.decide(2), (D{false, 0}));
    const SessionReattachPolicy policy{5, {500, 1000}};
    EXPECT_EQ(policy.decide(4), (D{true, 1000}));
    EXPECT_EQ(policy.decide(-1), (D{false, 0}));
}

// With no earlier re-arm there is nothing to wait for. Otherwise the gap must reach 30 s: 30
// passes and 29.999 does not.
TEST(ConnectionRecoveryPolicy, ReArmIntervalIsInclusive) {
    const ConnectionRecoveryPolicy policy{30};
    EXPECT_TRUE(policy.decide(true, true, false, std::nullopt, t0).shouldReArm);
    EXPECT_TRUE(policy.decide(true, true, false, t0, at(30)).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, false, t0, at(29.999)).shouldReArm);
    // The last three cases leave the interval open and flip one flag each, so a refusal can come
    // from that flag alone.
    EXPECT_FALSE(policy.decide(false, true, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, false, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, true, std::nullopt, t0).shouldReArm);
}

// At exactly 10 s the data no longer counts as fresh. From there the flag and the timeout count
// choose between probing, waiting and giving up.
TEST(ChannelLivenessPolicy, ActionsAndProbeCounting) {
    using A = ChannelLivenessPolicy::Action;
    using O = ChannelLivenessPolicy::ProbeOutcome;
    const ChannelLivenessPolicy policy{10, 5, 3, 2};
    EXPECT_EQ(policy.action(at(9.9), t0, false, 5), A::aliveFreshInbound);
    EXPECT_EQ(policy.action(at(10), t0, false, 0), A::probe);
    EXPECT_EQ(policy.action(at(10), t0, true, 0), A::waitQuietly);
    EXPECT_EQ(policy.action(at(10), t0, true, 3), A::declareDead);
    // A negative count restarts from zero before the new timeout is added, giving 1.
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, -4), 1);
    EXPECT_EQ(policy.consecutiveTimeouts(O::timedOut, 2), 3);
    EXPECT_EQ(policy.consecutiveTimeouts(O::failedButServerResponded, 2), 0);
    EXPECT_EQ(policy.consecutiveTimeouts(O::succeeded, 2), 0);
}

// The previous count is passed in and the new one returned, so the caller has to keep it between
// logins. A missing category resets the run just as an unreachable host does.
TEST(AuthFailureCircuitBreakerPolicy, CountsOnlyARunOfRejectedLogins) {
    const AuthFailureCircuitBreakerPolicy policy{3};
    using C = ConnectionFailureCategory;
    EXPECT_EQ(policy.consecutiveAuthFailures(C::authenticationFailed, -2), 1);
    EXPECT_EQ(policy.consecutiveAuthFailures(C::authenticationFailed, 2), 3);
    EXPECT_EQ(policy.consecutiveAuthFailures(C::unreachable, 2), 0);
    EXPECT_EQ(policy.consecutiveAuthFailures(std::nullopt, 2), 0);
    EXPECT_FALSE(policy.shouldPause(2));
    EXPECT_TRUE(policy.shouldPause(3));
}

TEST(HostKeyChangeRecovery, OffersResetOnlyForAKnownEndpoint) {
    using C = ConnectionFailureCategory;
    // Port 0 is accepted because the check is whether a port was given, not whether it is usable.
    EXPECT_TRUE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString("h"), 0));
    EXPECT_FALSE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString(""), 22));
    EXPECT_FALSE(
        HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString("h"), std::nullopt));
    // An unknown key differs from a changed one: even with host and port present, no reset is
    // offered.
    EXPECT_FALSE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyUnknown, QString("h"), 22));
}

TEST(StartupAttachRecoveryPolicy, ByErrorCase) {
    using P = StartupAttachRecoveryPolicy;
    EXPECT_TRUE(P::shouldArmRecovery(SSHError::unreachable("h", 22, "refused")));
    EXPECT_TRUE(P::shouldArmRecovery(SSHError::channelClosed()));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::abandonedAfterQuarantine()));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::authenticationFailed("x")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::hostKeyMismatch("a", "b")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::hostKeyUnknown("a")));
    // The error's case decides here, not its text: "connection refused" inside a failed remote
    // command does not arm recovery.
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::remoteCommandFailed(1, "connection refused")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::sessionGone("s")));
    // An error of the general kind is judged by its message. This one has a typographic
    // apostrophe, while the raw table below uses a plain one, and both must match.
    EXPECT_TRUE(P::shouldArmRecovery(
        SSHError::other(QString::fromUtf8("Couldn\u2019t open the remote terminal."))));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::other("strange")));
}

// Matching ignores letter case. A message with both a refusal and a lost connection, such as
// "permission denied; no response from the server", must not arm recovery, although its second
// half alone does.
TEST(StartupAttachRecoveryPolicy, ByRawMessage) {
    const struct {
        const char* raw;
        bool expected;
    } cases[] = {
        {"SSH EXITED WITH STATUS 255", true},
        {"permission denied; no response from the server", false},
        {"no response from the server", true},
        {"couldn't open the remote terminal", true},
        {"", false},
        {"kex handshake stalled", true},
        {"connection reset by peer", true},
        {"host key verification failed", false},
        {"bash: tmux: command not found", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupAttachRecoveryPolicy::shouldArmRecovery(QString::fromUtf8(c.raw)),
                  c.expected)
            << c.raw;
}
