#include "PelicarteCore/tmux/PaneSweepMemory.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

QString joined(const QStringList& fields) {
    return fields.join(QChar(0x1f));
}

// A sweep line: socket, session, title, tail, bottom, command, tree, live, alternate, then the
// pane's state and the time its panes were listed.
QString line(const QString& session, const QString& tail, const QString& state,
             const QString& readAt) {
    return joined({"work", session, "dGl0bGU=", tail, tail + "-b", "Y21k", "dHJlZQ==", "1", "0",
                   state, readAt});
}

QString swept(const QString& session, const QString& tail) {
    return joined({"work", session, "dGl0bGU=", tail, tail + "-b", "Y21k", "dHJlZQ==", "1", "0"});
}

} // namespace

// A capture is kept only when its pane's last output came in an earlier second than the listing:
// output later in that same second may be missing from it.
TEST(PaneSweepMemory, KeepsOnlyCapturesTakenAfterTheLastOutputsSecond) {
    PaneSweepMemory memory;
    EXPECT_EQ(memory.seenStates(), "");
    const QString still = "41.$1.%1.100.80.24.0";
    const QString busy = "41.$2.%2.105.80.24.0";
    EXPECT_EQ(memory.restore(line("a", "QQ==", still, "105") + "\n" +
                             line("b", "Qg==", busy, "105") + "\n"),
              swept("a", "QQ==") + "\n" + swept("b", "Qg=="));
    EXPECT_EQ(memory.seenStates(), still);
}

TEST(PaneSweepMemory, FillsInAKeptCaptureForAPaneThatHeldStill) {
    PaneSweepMemory memory;
    const QString still = "41.$1.%1.100.80.24.0";
    memory.restore(line("a", "QQ==", still, "105"));
    const QString kept =
        joined({"work", "renamed", "bmV3", "=", "=", "Y21k", "dHJlZQ==", "", "1", still, "113"});
    EXPECT_EQ(memory.restore(kept),
              joined({"work", "renamed", "bmV3", "QQ==", "QQ==-b", "Y21k", "dHJlZQ==", "", "1"}));
    EXPECT_EQ(memory.seenStates(), still);
}

// Lines without a state (a server answering the plain sweep) pass as they are and keep nothing; a
// kept capture that is no longer remembered leaves its line out.
TEST(PaneSweepMemory, PassesLinesWithoutAStateAndLeavesOutCapturesItNoLongerHolds) {
    PaneSweepMemory memory;
    EXPECT_EQ(memory.restore(joined({"work", "a", "dGl0bGU=", "=", "=", "Y21k", "dHJlZQ==", "1",
                                     "0", "41.$1.%1.100.80.24.0", "113"})),
              QString());
    const QString plain = swept("a", "QQ==") + "\n" + swept("b", "Qg==");
    EXPECT_EQ(memory.restore(plain), plain);
    EXPECT_EQ(memory.seenStates(), "");
    EXPECT_EQ(memory.restore(line("a", "QQ==", "not a state", "105")), swept("a", "QQ=="));
    EXPECT_EQ(memory.seenStates(), "");
}

// The sweeps after one that read the process table and named what the panes ran keep that
// reading, pane by pane whatever their output did since, for three sweeps; a reading that was
// not named (the sweep met a relay) leaves nothing to keep, and a pane it does not hold reads as
// unknown.
TEST(PaneSweepMemory, KeepsTheLastNamedReadingOfTheProcessTableForThreeSweeps) {
    PaneSweepMemory memory;
    EXPECT_EQ(memory.walkedProcesses(), "");
    memory.restore(line("a", "QQ==", "41.$1.%1.100.80.24.0", "99") + "\n" +
                   line("b", "Qg==", "41.$2.%2.100.80.24.0", "99") + "\npl-walked 123 45\n");
    const QString moved = joined({"work", "a", "dGl0bGU=", "QQ==", "QQ==-b", "Y21k", "=", "=", "0",
                                  "41.$1.%1.104.80.24.0", "99"});
    for (int sweep = 1; sweep <= 3; ++sweep) {
        EXPECT_EQ(memory.walkedProcesses(), "123 45") << sweep;
        EXPECT_EQ(memory.restore(moved), swept("a", "QQ==")) << sweep;
    }
    EXPECT_EQ(memory.walkedProcesses(), "");

    memory.restore(line("a", "QQ==", "41.$1.%1.100.80.24.0", "99"));
    EXPECT_EQ(memory.walkedProcesses(), "");
    EXPECT_EQ(memory.restore(moved),
              joined({"work", "a", "dGl0bGU=", "QQ==", "QQ==-b", "Y21k", "", "", "0"}));
}

namespace {

// A sweep line whose captures the server's shell kept under name; tail and bottom escaped.
QString named(const QString& tail, const QString& bottom, const QString& state,
              const QString& name) {
    return joined(
        {"work", "a", "~title", tail, bottom, "~cmd", "~tree", "1", "0", state, "105", name});
}

QString restoredLine(const QString& tail, const QString& bottom) {
    return joined({"work", "a", "~title", tail, bottom, "~cmd", "~tree", "1", "0"});
}

const QString paneState = "41.$1.%1.100.80.24.0";
const QString movedState = "41.$1.%1.103.80.24.0";
// Four lines, the second "t\wo" with its backslash escaped.
const QString heldTail = "~one\\nt\\\\wo\\nthree\\nfour\\n";

void prime(PaneSweepMemory& memory) {
    memory.restore(named(heldTail, "~b1\\nb2\\n", paneState, "pl-tmp.X:3"));
}

} // namespace

// A moved pane's captures sent as their change against the held ones: from the second held line
// two run on, then the new line, then the last held line; the bottom keeps its first line. The
// new name is held after, and a pane that held still keeps its name.
TEST(PaneSweepMemory, RestoresAMovedPanesCapturesFromTheirChangeAgainstTheHeldOnes) {
    PaneSweepMemory memory;
    prime(memory);
    EXPECT_EQ(memory.heldCaptures(), "pl-tmp.X 41.$1.%1=3");
    EXPECT_EQ(memory.restore(named("^1 2 1 pl-tmp.X:3~five\\n", "^0 1 0 pl-tmp.X:3~b3\\n",
                                   movedState, "pl-tmp.X:4")),
              restoredLine("~t\\\\wo\\nthree\\nfive\\nfour\\n", "~b1\\nb3\\n"));
    EXPECT_EQ(memory.heldCaptures(), "pl-tmp.X 41.$1.%1=4");
    EXPECT_EQ(memory.restore(named("=", "=", movedState, "")),
              restoredLine("~t\\\\wo\\nthree\\nfive\\nfour\\n", "~b1\\nb3\\n"));
    EXPECT_EQ(memory.heldCaptures(), "pl-tmp.X 41.$1.%1=4");
    // Everything kept, nothing new; and a whole capture again.
    EXPECT_EQ(memory.restore(named("^0 4 0 pl-tmp.X:4~", "^0 0 0 pl-tmp.X:4~", paneState, "")),
              restoredLine("~t\\\\wo\\nthree\\nfive\\nfour\\n", "~"));
    EXPECT_EQ(memory.heldCaptures(), "");
}

// A change that names another capture than the one held, or does not fit it, leaves its line out
// as a capture that failed would, and nothing of the pane is held after.
TEST(PaneSweepMemory, LeavesOutAChangeThatNamesAnotherCaptureOrDoesNotFit) {
    const QString unfit[] = {
        "^1 2 1 pl-tmp.X:2~five\\n", "^1 2 1 pl-tmp.Y:3~five\\n", "^1 3 1 pl-tmp.X:3~",
        "^5 0 0 pl-tmp.X:3~",        "^1 2 pl-tmp.X:3~",          "^a 2 1 pl-tmp.X:3~",
        "^-1 2 1 pl-tmp.X:3~",       "^1 2 1 pl-tmp.X:3",         "^1 2 1 ~five\\n"};
    for (const QString& tail : unfit) {
        SCOPED_TRACE(tail.toStdString());
        PaneSweepMemory memory;
        prime(memory);
        EXPECT_EQ(memory.restore(named(tail, "~b\\n", movedState, "pl-tmp.X:4")), QString());
        EXPECT_EQ(memory.heldCaptures(), "");
    }
    PaneSweepMemory other;
    other.restore(named(heldTail, "~b\\n", "41.$2.%2.100.80.24.0", "pl-tmp.X:3"));
    EXPECT_EQ(other.restore(named("^0 1 0 pl-tmp.X:3~", "~b\\n", movedState, "pl-tmp.X:4")),
              QString())
        << "the change is for a pane whose captures are not held";
}

// The held captures sent are those of the shell that named the last capture: a sweep answered
// by another shell of the connection holds the first shell's names no more.
TEST(PaneSweepMemory, SendsTheHeldCapturesOfTheShellThatNamedTheLastOne) {
    PaneSweepMemory memory;
    memory.restore(named(heldTail, "~b\\n", paneState, "pl-tmp.X:3") + "\n" +
                   joined({"work", "b", "~title", heldTail, "~b\\n", "~cmd", "~tree", "1", "0",
                           "41.$2.%2.100.80.24.0", "105", "pl-tmp.Y:8"}));
    EXPECT_EQ(memory.heldCaptures(), "pl-tmp.Y 41.$2.%2=8");
}
