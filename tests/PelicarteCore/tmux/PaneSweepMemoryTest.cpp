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
