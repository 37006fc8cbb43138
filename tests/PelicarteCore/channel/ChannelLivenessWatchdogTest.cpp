/*
 * Runs the watchdog against a simulated link whose time moves only when a check or a probe
 * advances it, so minutes of silence take no real time. The watchdog sees the link through
 * callbacks that read the FakeLink's fields, and a test changes those fields between runs to stage
 * an event. Each test then reads the probe count, the timeout count or the dead flag.
 */
#include "PelicarteCore/channel/ChannelLivenessWatchdog.h"

#include "support/FollowedClock.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::FollowedClock;
using pelicarte::testing::runTask;
using Outcome = ChannelLivenessPolicy::ProbeOutcome;

namespace {

// A link on a fake clock: each check comes 5 s after the last, a probe takes `probeSeconds`.
struct FakeLink {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Starts equal to `now`, which must therefore be declared before it.
    QDateTime lastInbound = now;
    bool open = true;
    bool heavy = false;
    Outcome outcome = Outcome::timedOut;
    int probeSeconds = 10;
    int probes = 0;
    bool dead = false;

    // The callbacks capture `this`, so the FakeLink must stay in place and outlive the watchdog;
    // the tests declare it first for that reason.
    ChannelLivenessWatchdog watchdog() {
        ChannelLivenessWatchdog::Link link;
        link.host = QStringLiteral("example.test");
        link.port = 22;
        link.lastInboundWhileWatched = [this]() -> std::optional<QDateTime> {
            return open ? std::optional(lastInbound) : std::nullopt;
        };
        link.heavyTransferInFlight = [this] { return heavy; };
        // A probe uses up link time before it answers, so its duration counts towards the silence
        // and towards the limit in runFor().
        link.probe = [this]() -> QCoro::Task<Outcome> {
            ++probes;
            now = now.addSecs(probeSeconds);
            co_return outcome;
        };
        link.declareDead = [this] { dead = true; };
        return {ChannelLivenessWatchdog::standardPolicy(), link,
                std::make_shared<FollowedClock>(now)};
    }

    // Runs checks every 5 s until the watchdog ends or `seconds` have passed; returns whether
    // it is still watching.
    bool runFor(ChannelLivenessWatchdog& watchdog, int seconds) {
        // The limit is tested only before a step, so a probe in the last step may carry `now` past
        // it.
        const QDateTime end = now.addSecs(seconds);
        while (now < end) {
            now = now.addSecs(5);
            if (!runTask(watchdog.check()))
                return false;
        }
        return true;
    }
};

} // namespace

TEST(ChannelLivenessWatchdog, SilentLinkDiesAfterTwoProbeTimeoutsNoSoonerThan55Seconds) {
    FakeLink link;
    auto watchdog = link.watchdog();
    EXPECT_FALSE(link.runFor(watchdog, 120));
    EXPECT_TRUE(link.dead);
    EXPECT_EQ(link.probes, 2);
    // Seven steps of 5 s and two probes of 10 s make 55 s; the link is declared dead in the same
    // check that sees the second timeout.
    EXPECT_EQ(link.lastInbound.secsTo(link.now), 55);
}

TEST(ChannelLivenessWatchdog, FreshInboundAndAnsweringServerResetTheCount) {
    FakeLink fresh;
    auto watchdog = fresh.watchdog();
    // Six steps and one probe add up to exactly 40 s, so the run stops with one timeout counted,
    // one short of death.
    EXPECT_TRUE(fresh.runFor(watchdog, 40));
    EXPECT_EQ(watchdog.consecutiveProbeTimeouts(), 1);
    fresh.lastInbound = fresh.now;
    EXPECT_TRUE(fresh.runFor(watchdog, 5));
    EXPECT_EQ(watchdog.consecutiveProbeTimeouts(), 0);

    FakeLink refusing;
    refusing.outcome = Outcome::failedButServerResponded;
    refusing.probeSeconds = 0;
    auto answered = refusing.watchdog();
    EXPECT_TRUE(refusing.runFor(answered, 300));
    EXPECT_FALSE(refusing.dead);
    // Two timeouts would have ended the watch, so more than two probes on a living link show that
    // a refusal does not add to the count.
    EXPECT_GT(refusing.probes, 2);
}

TEST(ChannelLivenessWatchdog, HeavyTransferSuppressesProbesButNotAReachedDeadCount) {
    FakeLink link;
    link.heavy = true;
    auto quiet = link.watchdog();
    EXPECT_TRUE(link.runFor(quiet, 300));
    EXPECT_EQ(link.probes, 0);

    FakeLink counted;
    auto watchdog = counted.watchdog();
    counted.outcome = Outcome::timedOut;
    EXPECT_TRUE(counted.runFor(watchdog, 40));
    EXPECT_EQ(watchdog.consecutiveProbeTimeouts(), 1);
    counted.heavy = true;
    // The silence goes on growing here, yet the single earlier timeout neither ends the watch nor
    // leads to another probe.
    EXPECT_TRUE(counted.runFor(watchdog, 100));
    EXPECT_EQ(counted.probes, 1) << "no probe while the transfer runs";
}

TEST(ChannelLivenessWatchdog, ClosedChannelEndsTheWatchWithoutProbing) {
    FakeLink link;
    link.open = false;
    auto watchdog = link.watchdog();
    // A missing inbound time means the channel is closed. The watch ends at the first check, and
    // `dead` stays false because there is no link left to give up on.
    EXPECT_FALSE(link.runFor(watchdog, 60));
    EXPECT_EQ(link.probes, 0);
    EXPECT_FALSE(link.dead);
}
