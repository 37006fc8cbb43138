/*
 * Exercises a byte buffer with a fixed cap, which gives up old output so that new output fits, and
 * the policy that spaces out recoveries after such a loss. Appended chunks wait until drain takes
 * up to a given number of bytes, and each drain also reports a loss since the previous one and
 * whether finish was called.
 */
#include "PelicarteCore/channel/TerminalChunkCoalescer.h"
#include "PelicarteCore/channel/OverflowRecoveryPolicy.h"

#include <gtest/gtest.h>

using namespace pelicarte;

// 6 + 6 bytes exceed the cap of 10, and the whole older chunk goes rather than just the 2 surplus
// bytes. A single chunk over the cap is cut to its own last 10 bytes. Each overflowing append adds
// one to the total, which draining does not reset.
TEST(TerminalChunkCoalescer, OverflowKeepsTheNewestBytes) {
    TerminalChunkCoalescer coalescer(10);
    coalescer.append("aaaaaa");
    coalescer.append("bbbbbb");
    auto first = coalescer.drain(100);
    EXPECT_EQ(first.data, "bbbbbb");
    EXPECT_TRUE(first.overflowed);
    EXPECT_FALSE(first.closed);
    EXPECT_FALSE(coalescer.drain(100).overflowed) << "the flag is reported once";

    coalescer.append("0123456789abcde");
    EXPECT_EQ(coalescer.drain(100).data, "56789abcde");
    EXPECT_EQ(coalescer.totalOverflowCount(), 2);
}

TEST(TerminalChunkCoalescer, AppendingUpToTheCapIsNoOverflow) {
    TerminalChunkCoalescer coalescer(10);
    coalescer.append("01234");
    coalescer.append("56789");
    EXPECT_EQ(coalescer.totalOverflowCount(), 0);
    // Dropping "01234" alone would make room for the 11th byte, yet the entire backlog goes and
    // only "x" remains.
    coalescer.append("x");
    EXPECT_EQ(coalescer.totalOverflowCount(), 1);
    EXPECT_EQ(coalescer.drain(100).data, "x");
}

TEST(TerminalChunkCoalescer, DrainLimitsAndClosing) {
    TerminalChunkCoalescer coalescer(10);
    coalescer.append("0123456789");
    coalescer.append("z");
    // After the overflow only "z" is buffered. A limit of zero or less takes no bytes, but the
    // zero drain still uses up the overflow flag, so the drain with -5 no longer sees it.
    for (const std::int64_t limit : {0, -5}) {
        const auto drained = coalescer.drain(limit);
        EXPECT_TRUE(drained.data.isEmpty());
        EXPECT_EQ(drained.overflowed, limit == 0) << "the first empty drain still reports";
    }
    coalescer.append("yz");
    coalescer.finish();
    // The buffer holds "zyz". closed says that finish was called, not that the buffer is empty, so
    // a reader must go on draining until no data comes back.
    const auto part = coalescer.drain(2);
    EXPECT_EQ(part.data, "zy");
    EXPECT_TRUE(part.closed);
    const auto rest = coalescer.drain(2);
    EXPECT_EQ(rest.data, "z");
    EXPECT_TRUE(rest.closed);
}

// Drains cut chunks anywhere and take whole ones as they are; the cap counts only what is left.
TEST(TerminalChunkCoalescer, DrainsAcrossChunksAndCountsWhatRemains) {
    TerminalChunkCoalescer coalescer(10);
    coalescer.append("abcd");
    coalescer.append("efgh");
    EXPECT_EQ(coalescer.drain(3).data, "abc");
    coalescer.append("ijklm");
    EXPECT_EQ(coalescer.totalOverflowCount(), 0) << "5 left plus 5 fill the cap exactly";
    EXPECT_EQ(coalescer.drain(1).data, "d");
    // Takes all of "efgh" and the first two bytes of "ijklm". The 3 bytes left, "klm", plus the 7
    // appended next fill the cap exactly, and "u" then overflows it.
    EXPECT_EQ(coalescer.drain(6).data, "efghij");
    coalescer.append("nopqrst");
    EXPECT_EQ(coalescer.totalOverflowCount(), 0);
    coalescer.append("u");
    EXPECT_EQ(coalescer.totalOverflowCount(), 1);
    EXPECT_EQ(coalescer.drain(100).data, "u");
}

// The wait is 30 seconds minus the time since the last recovery: 10 seconds ago leaves 20, and
// exactly 30 allows one at once. A last recovery 5 seconds in the future, as after a clock change,
// gives 30 + 5 = 35 and is not clamped to 30.
TEST(OverflowRecoveryPolicy, SpacesRecoveriesThirtySecondsApart) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    using Verdict = OverflowRecoveryPolicy::Verdict;
    EXPECT_EQ(OverflowRecoveryPolicy::decide(now, std::nullopt),
              Verdict(OverflowRecoveryPolicy::RecoverNow{}));
    EXPECT_EQ(OverflowRecoveryPolicy::decide(now, now.addSecs(-10)),
              Verdict(OverflowRecoveryPolicy::DeferBy{20}));
    EXPECT_EQ(OverflowRecoveryPolicy::decide(now, now.addSecs(-30)),
              Verdict(OverflowRecoveryPolicy::RecoverNow{}));
    EXPECT_EQ(OverflowRecoveryPolicy::decide(now, now.addSecs(5)),
              Verdict(OverflowRecoveryPolicy::DeferBy{35}));
}
