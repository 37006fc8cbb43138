#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// A 20 x 6 terminal whose rows read "0" to "5".
std::unique_ptr<Terminal> numberedRows(TerminalDelegate* host = nullptr) {
    auto terminal = std::make_unique<Terminal>(host, smallOptions(20, 6));
    terminal->feed("0\r\n1\r\n2\r\n3\r\n4\r\n5");
    return terminal;
}

void setRegion(Terminal& terminal, int top, int bottom) {
    terminal.buffer().setScrollTop(top);
    terminal.buffer().setScrollBottom(bottom);
}

void setMargins(Terminal& terminal, int left, int right) {
    terminal.marginMode = true;
    terminal.buffer().setMarginLeft(left);
    terminal.buffer().setMarginRight(right);
}

void moveTo(Terminal& terminal, int col, int row) {
    terminal.buffer().setX(col);
    terminal.buffer().setY(row);
}

} // namespace

TEST(TerminalScrollingTest, LineFeedAndIndexAtTheEdgesOfARegion) {
    auto terminal = numberedRows();
    setRegion(*terminal, 1, 3);
    moveTo(*terminal, 0, 5);
    terminal->feed("\n");
    EXPECT_EQ(screen(*terminal), "0|1|2|3|4|5") << "LF below the region on the last row";
    EXPECT_EQ(terminal->getCursorLocation().second, 5);

    moveTo(*terminal, 0, 4);
    terminal->feed("\n");
    EXPECT_EQ(terminal->getCursorLocation().second, 5) << "LF below the region moves down";
    moveTo(*terminal, 0, 4);
    terminal->feed("\x1b"
                   "D");
    EXPECT_EQ(screen(*terminal), "0|2|3||4|5") << "index below the region scrolls it";
    EXPECT_EQ(terminal->getCursorLocation().second, 4);
}

TEST(TerminalScrollingTest, MarginsLimitWhatMoves) {
    auto terminal = std::make_unique<Terminal>(nullptr, smallOptions(30, 3));
    terminal->feed("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
                   "cccccccccccccccccccccccccccccc");
    setMargins(*terminal, 10, 19);
    moveTo(*terminal, 5, 2);
    terminal->feed("\n");
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|"
                                 "cccccccccccccccccccccccccccccc")
        << "LF left of the margins at the bottom moves nothing";

    moveTo(*terminal, 12, 2);
    terminal->feed("\n");
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaabbbbbbbbbbaaaaaaaaaa|bbbbbbbbbbccccccccccbbbbbbbbbb|"
                                 "cccccccccc          cccccccccc");

    // Forward index at the right margin deletes the left-margin column of every row.
    moveTo(*terminal, 19, 0);
    terminal->feed("\x1b"
                   "9");
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaabbbbbbbbb aaaaaaaaaa|bbbbbbbbbbccccccccc bbbbbbbbbb|"
                                 "cccccccccc          cccccccccc");
    // Back index at the left margin opens a column there.
    moveTo(*terminal, 10, 0);
    terminal->feed("\x1b"
                   "6");
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaa bbbbbbbbbaaaaaaaaaa|bbbbbbbbbb cccccccccbbbbbbbbbb|"
                                 "cccccccccc          cccccccccc");
    // Outside the margins a column scroll does nothing.
    moveTo(*terminal, 25, 0);
    terminal->columnScroll(true, 25);
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaa bbbbbbbbbaaaaaaaaaa|bbbbbbbbbb cccccccccbbbbbbbbbb|"
                                 "cccccccccc          cccccccccc");
}

TEST(TerminalScrollingTest, UserScrollingKeepsTheViewport) {
    TerminalOptions options = smallOptions(10, 4);
    options.scrollback = 3;
    Terminal terminal(nullptr, options);
    terminal.userScrolling = true;
    for (int i = 0; i < 3; ++i) {
        terminal.feed("\x1b[4;1H\n");
    }
    EXPECT_EQ(terminal.buffer().yBase(), 3);
    EXPECT_EQ(terminal.buffer().yDisp(), 0);

    terminal.buffer().setYDisp(2);
    terminal.feed("\n");
    EXPECT_EQ(terminal.buffer().yDisp(), 1) << "a full ring lowers the viewport";
    EXPECT_EQ(terminal.buffer().linesTop, 1);
}

TEST(TerminalScrollingTest, ReverseIndexAndBlanks) {
    auto terminal = numberedRows();
    terminal->curAttr.bg = Attribute::Color::ansi256(4);
    setRegion(*terminal, 2, 4);
    moveTo(*terminal, 0, 0);
    terminal->feed("\x1bM");
    EXPECT_EQ(terminal->getCursorLocation().second, 0) << "row 0 outside the region stays";
    moveTo(*terminal, 0, 2);
    terminal->feed("\x1bM");
    EXPECT_EQ(screen(*terminal), "0|1||2|3|5");
    EXPECT_EQ((*terminal->getLine(2))[3].attribute.bg, Attribute::Color::ansi256(4));
}

TEST(TerminalScrollingTest, AlternateBufferMarksBothRanges) {
    Terminal terminal(nullptr, smallOptions(10, 4));
    terminal.activateAltBuffer(std::nullopt);
    terminal.feed("\x1b[4;1H");
    terminal.clearUpdateRange();
    terminal.feed("\n");
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(0, 3));
    EXPECT_EQ(terminal.getScrollInvariantUpdateRange(), std::make_pair(0, 3));

    Terminal normal(nullptr, smallOptions(10, 4));
    normal.feed("\x1b[4;1H");
    normal.clearUpdateRange();
    normal.feed("\n");
    EXPECT_EQ(normal.getUpdateRange(), std::make_pair(0, 3));
    EXPECT_FALSE(normal.getScrollInvariantUpdateRange());
}

TEST(TerminalScrollingTest, BackspaceWithReverseWraparound) {
    struct Case {
        int col;
        int row;
        bool reverse;
        std::pair<int, int> expected;
    };
    const std::vector<Case> cases{
        {0, 3, false, {0, 3}},   {0, 3, true, {19, 2}},  {0, 1, true, {19, 4}},
        {20, 3, false, {18, 3}}, {20, 3, true, {19, 3}},
    };
    for (const Case& c : cases) {
        auto terminal = numberedRows();
        setRegion(*terminal, 1, 4);
        terminal->reverseWraparound = c.reverse;
        moveTo(*terminal, c.col, c.row);
        terminal->feed("\b");
        EXPECT_EQ(terminal->getCursorLocation(), c.expected)
            << "from " << c.col << "," << c.row << " reverse " << c.reverse;
    }
}

TEST(TerminalScrollingTest, SavedCursorBelongsToEachBuffer) {
    Terminal terminal(nullptr, smallOptions(20, 6));
    terminal.feed("\x1b[2;3H\x1b"
                  "7");
    terminal.activateAltBuffer(std::nullopt);
    terminal.feed("\x1b[5;6H\x1b"
                  "7\x1b[H\x1b"
                  "8");
    EXPECT_EQ(terminal.getCursorLocation(), std::make_pair(5, 4));
    terminal.activateNormalBuffer(true);
    terminal.feed("\x1b"
                  "8");
    EXPECT_EQ(terminal.getCursorLocation(), std::make_pair(2, 1));
}

TEST(TerminalScrollingTest, WithoutADelegateEverythingIsDropped) {
    Terminal terminal(nullptr, smallOptions(10, 3));
    terminal.feed("\a\x1b]2;title\x07\x1b[1;1;1;1;1;1*y\x1b]4;1;?\x07");
    EXPECT_EQ(terminal.terminalTitle, "title");
}

TEST(TerminalScrollingTest, ConformanceLevelAndControlForm) {
    struct Case {
        std::string input;
        Terminal::TerminalConformance level;
        bool send8bit;
    };
    const std::vector<Case> cases{
        {"\x1b[61;2\"p", Terminal::TerminalConformance::vt100, false},
        {"\x1b[65;1\"p", Terminal::TerminalConformance::vt500, false},
        {"\x1b G\x1b[63\"p", Terminal::TerminalConformance::vt300, true},
        {"\x1b[62;0\"p", Terminal::TerminalConformance::vt200, true},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(10, 3));
        terminal.feed(c.input);
        EXPECT_EQ(terminal.conformance, c.level) << c.input;
        EXPECT_EQ(terminal.send8bit, c.send8bit) << c.input;
    }
}
