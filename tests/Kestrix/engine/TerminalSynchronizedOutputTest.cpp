/*
 * Checks synchronized output, the mode a program switches on and off around a screen update: what
 * the host hears, when the mode ends by itself and what gets marked for redraw. Time is run by
 * hand through a scheduler whose pending tasks can be counted, so a timeout left behind shows up
 * as a task. The trace switch is read from the environment, so its tests run the terminal in a
 * separate process.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;
using std::chrono::milliseconds;

namespace {

// The host is declared before the terminal, so it is built first and destroyed last. The
// constructor clears the recorded calls and the redraw range, which leaves only what the test
// itself causes.
struct SyncFixture {
    SyncFixture() : terminal(&host, smallOptions(20, 6)) {
        terminal.setScheduler(scheduler);
        host.calls.clear();
        terminal.clearUpdateRange();
    }
    RecordingDelegate host;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    Terminal terminal;
};

} // namespace

TEST(TerminalSynchronizedOutputTest, NestedBeginTellsTheHostOnce) {
    SyncFixture f;
    // Begins are not counted: one end closes both, and it also cancels the pending timeout.
    f.terminal.feed("\x1b[?2026h\x1b[?2026h\x1b[?2026l");
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"sync on", "sync off"}));
    EXPECT_TRUE(f.scheduler->tasks.empty());
}

TEST(TerminalSynchronizedOutputTest, LoneEndChangesNothing) {
    SyncFixture f;
    f.terminal.feed("\x1b[?2026l");
    EXPECT_TRUE(f.host.calls.empty());
    EXPECT_EQ(f.terminal.getUpdateRange(), std::nullopt);
}

TEST(TerminalSynchronizedOutputTest, MissingEndIsReleasedASecondAfterTheLastBegin) {
    SyncFixture f;
    f.terminal.feed("\x1b[?2026h");
    f.scheduler->advance(milliseconds(800));
    // The second begin, at 800 ms, restarts the one-second timeout, so at 1700 ms the mode is
    // still on and at 1800 ms it ends.
    f.terminal.feed("\x1b[?2026h");
    f.scheduler->advance(milliseconds(900));
    EXPECT_TRUE(f.terminal.synchronizedOutputActive);
    // Cleared just before the deadline, so the full range seen afterwards can only come from the
    // release.
    f.terminal.clearUpdateRange();
    f.scheduler->advance(milliseconds(100));
    EXPECT_FALSE(f.terminal.synchronizedOutputActive);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"sync on", "sync off"}));
    EXPECT_EQ(f.terminal.getUpdateRange(), (std::pair{0, 5}));
}

TEST(TerminalSynchronizedOutputTest, ResizeToAnotherSizeAndResetEndIt) {
    SyncFixture f;
    f.terminal.feed("\x1b[?2026h");
    // A resize to the same size must not end the update.
    f.terminal.resize(20, 6);
    EXPECT_TRUE(f.terminal.synchronizedOutputActive);
    f.terminal.resize(30, 6);
    EXPECT_FALSE(f.terminal.synchronizedOutputActive);
    f.terminal.feed("\x1b[?2026h\x1b"
                    "c");
    EXPECT_FALSE(f.terminal.synchronizedOutputActive);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"sync on", "sync off", "sync on", "sync off",
                                                      "mouseModeChanged"}));
    EXPECT_TRUE(f.scheduler->tasks.empty());
}

TEST(TerminalSynchronizedOutputTest, PendingReleaseIsCancelledWithTheTerminal) {
    auto scheduler = std::make_shared<ManualScheduler>();
    {
        Terminal terminal(nullptr);
        terminal.setScheduler(scheduler);
        terminal.feed("\x1b[?2026h");
        EXPECT_EQ(scheduler->tasks.size(), 1U);
    }
    EXPECT_TRUE(scheduler->tasks.empty());
    // Goes past the deadline after the terminal is gone; a task still pending would run on a
    // destroyed object.
    scheduler->advance(milliseconds(2000));
}

namespace {

// Feeds BSU, ESU, ESU in a fresh process whose environment holds the switch's value, and exits
// with 0 when the terminal's log holds exactly the expected lines.
void expectTraceInFreshProcess(const char* value, const std::vector<std::string>& expected) {
    // In this style the child starts the test program anew and does not continue from a fork, so a
    // value read once per process is read again with the variable set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("KESTRIX_SYNC_DEBUG", value, 1);
    EXPECT_EXIT(
        {
            Terminal terminal(nullptr);
            std::vector<std::string> lines;
            terminal.logSink = [&lines](std::string_view line) { lines.emplace_back(line); };
            terminal.feed("\x1b[?2026h\x1b[?2026l\x1b[?2026l");
            std::exit(lines == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("KESTRIX_SYNC_DEBUG");
}

} // namespace

TEST(TerminalSynchronizedOutputDeathTest, DebugSwitchTracesBeginAndEnd) {
    expectTraceInFreshProcess("1", {"[Kestrix sync] BSU wasActive=false", "[Kestrix sync] ESU",
                                    "[Kestrix sync] ESU ignored (not active)"});
}

TEST(TerminalSynchronizedOutputDeathTest, DebugSwitchNeedsExactlyOne) {
    // An empty list means that any value other than 1 leaves the trace off.
    expectTraceInFreshProcess("true", {});
}
