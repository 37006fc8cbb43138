/*
 * Feeds CSI t window sequences to a Terminal and checks what comes back out. Requests reach the
 * RecordingDelegate as commands, replies are the bytes collected by replies(), and titles are
 * saved on and restored from two stacks inside the terminal. Each test builds its own terminal, so
 * titles and stacks never carry over between tests.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

using Kind = WindowManipulationCommand::Kind;

TEST(TerminalWindowOpsTest, SizeReportsUseTheHostOrOwnDefaults) {
    struct Case {
        std::string input;
        std::optional<std::pair<int, int>> cellSize;
        std::string reply;
    };
    // Sizes are reported height first. Without a host cell size the text area is 24 * 16 = 384 by
    // 80 * 10 = 800 pixels; with cells 7 wide and 15 high it is 24 * 15 = 360 by 80 * 7 = 560.
    const std::vector<Case> cases = {
        {"\x1b[14t", std::nullopt, "\x1b[4;384;800t"},
        {"\x1b[16t", std::nullopt, "\x1b[6;16;10t"},
        {"\x1b[18t", std::nullopt, "\x1b[8;24;80t"},
        {"\x1b[19t", std::nullopt, "\x1b[9;24;80t"},
        {"\x1b[15t", std::pair{7, 15}, "\x1b[5;360;560t"},
        {"\x1b[14;2t", std::pair{7, 15}, "\x1b[4;360;560t"},
        // Labels are answered empty whatever the titles are.
        {"\x1b]2;secret\x07\x1b[21t\x1b[20t", std::nullopt, "\x1b]l\x1b\\\x1b]L\x1b\\"},
        {"\x1b[11t\x1b[13t\x1b[24t\x1b[1;0t\x1b[3;10t", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        RecordingDelegate host;
        host.cellSize = c.cellSize;
        Terminal terminal(&host, smallOptions(80, 24));
        terminal.feed(c.input);
        EXPECT_EQ(replies(host), c.reply) << c.input;
    }
}

TEST(TerminalWindowOpsTest, RequestsReachTheHostAndItsOwnAnswerIsSentAsIs) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(80, 24));
    terminal.feed("\x1b[2t\x1b[3;10;20t\x1b[4;300;400t\x1b[8;30;100t\x1b[9;1t\x1b[10;2t");
    terminal.feed("\x1b[3;99999999999;5t");
    // Both resize sequences give the height first while the command holds the width first, so
    // 4;300;400 arrives as 400, 300. The oversized x is clamped to countLimit.
    EXPECT_EQ(host.commands, (std::vector<WindowManipulationCommand>{
                                 {Kind::iconifyWindow, 0, 0},
                                 {Kind::moveWindowTo, 10, 20},
                                 {Kind::resizeWindowTo, 400, 300},
                                 {Kind::resizeTerminal, 100, 30},
                                 {Kind::maximizeWindow, 0, 0},
                                 {Kind::toggleFullScreen, 0, 0},
                                 {Kind::moveWindowTo, int(Terminal::countLimit), 5},
                             }));
    EXPECT_EQ(replies(host), "");
    // The host's bytes replace the built-in 8;24;80 report, yet the command is still recorded.
    host.windowAnswer = std::vector<uint8_t>{'o', 'w', 'n'};
    terminal.feed("\x1b[18t");
    EXPECT_EQ(replies(host), "own");
    EXPECT_EQ(host.commands.back().kind, Kind::reportTextAreaCharacters);
}

TEST(TerminalWindowOpsTest, TitleStacksPushAndPopInOrder) {
    RecordingDelegate host;
    Terminal terminal(&host);
    terminal.feed("\x1b]2;one\x07\x1b]1;icon\x07\x1b[22;0t\x1b]2;two\x07\x1b]1;other\x07");
    host.calls.clear();
    terminal.feed("\x1b[23;0t");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"title one", "icon icon"}));
    EXPECT_EQ(terminal.terminalTitle, "one");
    host.calls.clear();
    // The title stack is empty after the pop above, so 23;2 changes nothing, and 22 without a
    // second parameter pushes nothing.
    terminal.feed("\x1b[23;2t\x1b[22t\x1b[23t");
    EXPECT_TRUE(host.calls.empty());
    terminal.feed("\x1b]1;mine\x07\x1b[22;1t\x1b]1;x\x07\x1b[23;1t");
    EXPECT_EQ(terminal.iconTitle, "mine");
    EXPECT_TRUE(terminal.terminalTitleStack.empty());
}

TEST(TerminalWindowOpsTest, TitleStackKeepsTheNewestTen) {
    Terminal terminal(nullptr);
    RecordingDelegate host;
    // Attach the host before feeding: without one, pushes are ignored.
    terminal.setDelegate(&host);
    for (int i = 0; i < 12; ++i) {
        terminal.feed("\x1b]2;t" + std::to_string(i) + "\x07\x1b[22;2t");
    }
    ASSERT_EQ(terminal.terminalTitleStack.size(), Terminal::maxTitleStackDepth);
    // Twelve pushes into ten places drop t0 and t1 from the front, the oldest end.
    EXPECT_EQ(terminal.terminalTitleStack.front(), "t2");
    EXPECT_EQ(terminal.terminalTitleStack.back(), "t11");
}

TEST(TerminalWindowOpsTest, WithoutAHostNothingHappens) {
    Terminal terminal(nullptr);
    terminal.feed("\x1b]2;a\x07\x1b[22;0t");
    EXPECT_TRUE(terminal.terminalTitleStack.empty());
    EXPECT_TRUE(terminal.terminalIconStack.empty());
}

TEST(TerminalWindowOpsTest, UnmatchedFormsLeaveADiagnostic) {
    RecordingDelegate host;
    Terminal terminal(&host);
    std::vector<std::string> lines;
    captureLog(terminal, lines);
    terminal.feed("\x1b[11t\x1b[22t\x1b[?1t");
    // The last entry shows 63, the character code of the '?' prefix, not the parameter 1.
    EXPECT_EQ(lines, (std::vector<std::string>{"Info: Unhandled Window command: [11]",
                                               "Info: Unhandled Window command: [22]",
                                               "Info: Unhandled csiT [63]"}));
}
