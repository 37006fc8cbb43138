/*
 * Puts the filter for replies generated by the terminal emulator through its paces. ingest
 * recognises complete replies, lets them through in live mode and drops them in the other modes,
 * while bytes that are no reply pass in each mode. An unfinished reply is held until later bytes
 * complete it, or until age, size, a new generation or a reset ends the wait. The time is an
 * argument of each call, so expiry is tested without sleeping.
 */
#include "PelicarteCore/channel/TerminalGeneratedReplyFramer.h"

#include "support/EscapeBytes.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::esc;

namespace {

const QDateTime framerStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
constexpr auto live = TerminalReplyMode::liveTUI;
constexpr auto shell = TerminalReplyMode::bareShell;
constexpr auto unknown = TerminalReplyMode::unknown;

} // namespace

TEST(TerminalGeneratedReplyFramer, ClampsItsLimits) {
    // A byte limit of 0 is raised to 1 and a negative age to 0, so unusable limits are corrected
    // rather than refused.
    const TerminalGeneratedReplyFramer framer(0, -5);
    EXPECT_EQ(framer.maxBufferedBytes(), 1);
    EXPECT_EQ(framer.maxAge(), 0.0);
}

TEST(TerminalGeneratedReplyFramer, RecognisedRepliesPassOnlyInLiveMode) {
    const QByteArray cursorReport = esc("[24;80R");
    const QByteArray mouseReport = esc("[<0;5;5M");
    const struct {
        QByteArray bytes;
        bool isReply;
    } cases[] = {
        {cursorReport, true},
        {esc("[?1;2c"), true},
        {esc("[0n"), true},
        {esc("[?1u"), true},
        {esc("[?2004;1$y"), true},
        {esc("[I"), true},
        {esc("[O"), true},
        {esc("]11;rgb:0000/0000/0000\x07"), true},
        {esc("]11;x\x9c"), true},
        {esc("]11;x") + esc("\\"), true},
        {esc("P1$r0m") + esc("\\"), true},
        {"\x9b"
         "5;5R",
         true},
        {mouseReport, false},
        {esc("[1I"), false},
        {esc("[24;80M"), false},
        {"plain", false},
    };
    for (const auto& c : cases) {
        for (const auto mode : {live, shell, unknown}) {
            TerminalGeneratedReplyFramer framer;
            const QByteArray out = framer.ingest(c.bytes, 1, mode, framerStart);
            // Dropping is reserved for recognised replies outside live mode. The unknown mode is
            // treated like the shell, so doubt leads to dropping.
            const bool passes = !c.isReply || mode == live;
            EXPECT_EQ(out, passes ? c.bytes : QByteArray())
                << c.bytes.toStdString() << " mode " << int(mode);
            EXPECT_FALSE(framer.holdsBytes());
        }
    }
}

TEST(TerminalGeneratedReplyFramer, HoldsAnUnfinishedReplyUntilItCompletes) {
    TerminalGeneratedReplyFramer framer;
    EXPECT_TRUE(framer.ingest(esc("[24"), 1, live, framerStart).isEmpty());
    EXPECT_TRUE(framer.holdsBytes());
    // The two pieces come out as one reply. Passing the first on early would put half a sequence
    // on the wire.
    EXPECT_EQ(framer.ingest(";80R", 1, live, framerStart.addMSecs(10)), esc("[24;80R"));
    EXPECT_FALSE(framer.holdsBytes());

    // The same bell does end a string that starts with ]11; so the terminator depends on the kind
    // of string.
    EXPECT_TRUE(framer.ingest(esc("P1$r") + "\x07", 1, live, framerStart).isEmpty())
        << "a bell does not end a device-control string";
    EXPECT_TRUE(framer.holdsBytes());
}

TEST(TerminalGeneratedReplyFramer, NewGenerationDiscardsHeldBytes) {
    TerminalGeneratedReplyFramer framer;
    framer.ingest(esc("]11;"), 1, live, framerStart);
    // The held bytes belong to generation 1 and are thrown away, not written raw, even though the
    // mode is live. "ab" is then judged alone and does not continue the old string.
    EXPECT_EQ(framer.ingest("ab", 2, live, framerStart), "ab");
    EXPECT_FALSE(framer.holdsBytes());
}

TEST(TerminalGeneratedReplyFramer, InnerEscapeMakesTheHeadNotAReply) {
    TerminalGeneratedReplyFramer framer;
    // The second escape is not followed by a backslash, so it cannot end the string and the head
    // is no reply. In the shell the head passes and the sequence after it is dropped; in live mode
    // both pass.
    const QByteArray bytes = esc("]11;ab") + esc("[5n");
    EXPECT_EQ(framer.ingest(bytes, 1, shell, framerStart), esc("]11;ab"))
        << "the string's bytes pass one by one, the status reply after them is judged afresh";
    EXPECT_EQ(framer.ingest(bytes, 1, live, framerStart), bytes);
}

TEST(TerminalGeneratedReplyFramer, ExpiredBytesAreWrittenRawOnlyInLiveMode) {
    for (const auto mode : {live, shell, unknown}) {
        TerminalGeneratedReplyFramer framer;
        framer.ingest(esc("[24"), 1, mode, framerStart);
        // The default age is one second and the limit is inclusive: at 999 ms the fragment is
        // still held, at 1000 ms it is settled.
        EXPECT_TRUE(framer.flushIfExpired(framerStart.addMSecs(999), mode).isEmpty());
        EXPECT_TRUE(framer.holdsBytes());
        const QByteArray flushed = framer.flushIfExpired(framerStart.addSecs(1), mode);
        EXPECT_EQ(flushed, mode == live ? esc("[24") : QByteArray()) << int(mode);
        EXPECT_FALSE(framer.holdsBytes());

        framer.ingest(esc("[24"), 1, mode, framerStart);
        // An ingest first settles what has expired and then reads the new bytes on their own, so
        // "x" does not become the continuation of a fragment two seconds old.
        const QByteArray next = framer.ingest("x", 1, mode, framerStart.addSecs(2));
        EXPECT_EQ(next, mode == live ? esc("[24") + "x" : QByteArray("x")) << int(mode);

        EXPECT_TRUE(framer.flushIfExpired(framerStart.addSecs(9), mode).isEmpty())
            << "nothing held";
    }
}

TEST(TerminalGeneratedReplyFramer, EmptyIngestStillFlushesExpiredBytes) {
    TerminalGeneratedReplyFramer framer;
    framer.ingest(esc("[24"), 1, live, framerStart);
    // Without new bytes the expired fragment is returned through the normal result of ingest, so
    // callers have to write it like any other output.
    EXPECT_EQ(framer.ingest({}, 1, live, framerStart.addSecs(1)), esc("[24"));
}

TEST(TerminalGeneratedReplyFramer, AgeOfARemainderCountsFromTheFirstHeldByte) {
    TerminalGeneratedReplyFramer framer;
    framer.ingest(esc("[24"), 1, live, framerStart);
    // The new remainder arrives at 600 ms but inherits the start of the bytes held before it. It
    // thus expires at 1000 ms, after only 400 ms; a steady trickle of fragments cannot keep
    // pushing the deadline back.
    EXPECT_EQ(framer.ingest(";80R" + esc("[1"), 1, live, framerStart.addMSecs(600)),
              esc("[24;80R"));
    EXPECT_EQ(framer.flushIfExpired(framerStart.addMSecs(1000), live), esc("[1"));
}

TEST(TerminalGeneratedReplyFramer, OverflowFollowsTheMode) {
    // Escape and ]11; make 5 bytes, and 4092 more give 4097, one above the default limit of 4096.
    // Past the limit live mode writes everything raw, the other modes drop it, and nothing stays
    // held.
    const QByteArray unterminated = esc("]11;") + QByteArray(4092, 'x');
    ASSERT_EQ(unterminated.size(), 4097);
    for (const auto mode : {live, shell, unknown}) {
        TerminalGeneratedReplyFramer framer;
        const QByteArray out = framer.ingest(unterminated, 1, mode, framerStart);
        EXPECT_EQ(out, mode == live ? unterminated : QByteArray()) << int(mode);
        EXPECT_FALSE(framer.holdsBytes());
    }

    // Being over the limit is no reason to drop in itself: a chunk of ordinary text just as long
    // passes even in the shell.
    TerminalGeneratedReplyFramer plainText;
    EXPECT_EQ(plainText.ingest(QByteArray(4097, 'a'), 1, shell, framerStart), QByteArray(4097, 'a'))
        << "bytes that are no reply still pass on the overflow path";

    TerminalGeneratedReplyFramer atLimit;
    EXPECT_TRUE(atLimit.ingest(esc("]11;") + QByteArray(4091, 'x'), 1, live, framerStart).isEmpty())
        << "exactly 4096 held bytes are still parsed";
    EXPECT_TRUE(atLimit.holdsBytes());
}

TEST(TerminalGeneratedReplyFramer, ResetDropsEverything) {
    TerminalGeneratedReplyFramer framer;
    framer.ingest(esc("[24"), 1, live, framerStart);
    framer.reset();
    EXPECT_FALSE(framer.holdsBytes());
    // Even in live mode nothing is left to flush, so reset discards the bytes where an expiry
    // would have written them.
    EXPECT_TRUE(framer.flushIfExpired(framerStart.addSecs(5), live).isEmpty());
}
