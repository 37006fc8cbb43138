/*
 * Checks how line feeds, index, reverse index, backspace and the scroll commands move rows,
 * columns and the cursor when a scroll region or left and right margins are set. The helpers set
 * regions and margins through escape sequences but place the cursor directly in the buffer, so a
 * test can start from a position no sequence would reach. Margins and regions have to be set
 * before the cursor is placed, since setting them can move it. Expected screens are one string
 * with rows joined by a bar, without trailing blanks or empty rows at the end. Other tests cover
 * the redraw ranges, the saved cursor of each buffer and the conformance level.
 */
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

// DECSTBM and DECSLRM take 1-based rows and columns; both home the cursor or leave it, which
// the callers set afterwards.
void setRegion(Terminal& terminal, int top, int bottom) {
    terminal.feed("\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r");
}

void setMargins(Terminal& terminal, int left, int right) {
    // Margin mode must be on before the final s arrives; without it the same sequence saves the
    // cursor and sets no margins.
    terminal.feed("\x1b[?69h\x1b[" + std::to_string(left + 1) + ";" + std::to_string(right + 1) +
                  "s");
}

void moveTo(Terminal& terminal, int col, int row) {
    // Writing the position into the buffer bypasses origin mode and clamping, so a column equal to
    // the width, the pending-wrap position, can be set too.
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
    // The literal is split because D is a hex digit and would otherwise become part of the escape
    // \x1b.
    terminal->feed("\x1b"
                   "D");
    EXPECT_EQ(terminal->getCursorLocation().second, 5) << "index below the region moves down";
    terminal->feed("\x1b"
                   "D");
    EXPECT_EQ(screen(*terminal), "0|1|2|3|4|5") << "index below the region on the last row";
    EXPECT_EQ(terminal->getCursorLocation().second, 5);
}

TEST(TerminalScrollingTest, MarginsLimitWhatMoves) {
    auto terminal = std::make_unique<Terminal>(nullptr, smallOptions(30, 3));
    terminal->feed("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
                   "cccccccccccccccccccccccccccccc");
    // Columns 10 to 19 counted from 0, both included, so ten columns move and ten stay on either
    // side.
    setMargins(*terminal, 10, 19);
    moveTo(*terminal, 5, 2);
    terminal->feed("\n");
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|"
                                 "cccccccccccccccccccccccccccccc")
        << "LF left of the margins at the bottom moves nothing";

    // The cursor is now inside the margins on the bottom row, so the line feed scrolls only the
    // columns between them: the b block moves up over the a block and ten blanks open below.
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
    // The cursor column is passed in as well; 25 lies right of the margin at 19.
    terminal->columnScroll(true, 25);
    EXPECT_EQ(screen(*terminal), "aaaaaaaaaa bbbbbbbbbaaaaaaaaaa|bbbbbbbbbb cccccccccbbbbbbbbbb|"
                                 "cccccccccc          cccccccccc");
}

TEST(TerminalScrollingTest, UserScrollingKeepsTheViewport) {
    TerminalOptions options = smallOptions(10, 4);
    options.scrollback = 3;
    Terminal terminal(nullptr, options);
    terminal.userScrolling = true;
    // Each round puts the cursor on the last row, so each line feed scrolls by one. With
    // userScrolling set, yBase follows the output to 3 while yDisp stays where the user left it.
    for (int i = 0; i < 3; ++i) {
        terminal.feed("\x1b[4;1H\n");
    }
    EXPECT_EQ(terminal.buffer().yBase(), 3);
    EXPECT_EQ(terminal.buffer().yDisp(), 0);

    // The ring is now full with 4 rows and 3 of scrollback. One more scroll drops the oldest line,
    // so the same text sits one index lower and yDisp must go from 2 to 1 to keep showing it;
    // linesTop counts the dropped line.
    terminal.buffer().setYDisp(2);
    terminal.feed("\n");
    EXPECT_EQ(terminal.buffer().yDisp(), 1) << "a full ring lowers the viewport";
    EXPECT_EQ(terminal.buffer().linesTop, 1);
}

TEST(TerminalScrollingTest, ReverseIndexAndBlanks) {
    auto terminal = numberedRows();
    // Set directly on the terminal, so that the row opened by the reverse index can be told from
    // an untouched blank by its background.
    terminal->curAttr.bg = Attribute::Color::ansi256(4);
    setRegion(*terminal, 2, 4);
    moveTo(*terminal, 0, 0);
    terminal->feed("\x1bM");
    EXPECT_EQ(terminal->getCursorLocation().second, 0) << "row 0 outside the region stays";
    // At the region's top row the reverse index scrolls rows 2 to 4 down: a blank opens at row 2,
    // the 4 falls out and the 5 below the region stays.
    moveTo(*terminal, 0, 2);
    terminal->feed("\x1bM");
    EXPECT_EQ(screen(*terminal), "0|1||2|3|5");
    EXPECT_EQ((*terminal->getLine(2))[3].attribute.bg, Attribute::Color::ansi256(4));
}

TEST(TerminalScrollingTest, AlternateBufferMarksBothRanges) {
    Terminal terminal(nullptr, smallOptions(10, 4));
    terminal.activateAltBuffer(std::nullopt);
    terminal.feed("\x1b[4;1H");
    // The ranges are cleared after the cursor is placed, so only what the line feed marks is left
    // in them.
    terminal.clearUpdateRange();
    terminal.feed("\n");
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(0, 3));
    EXPECT_EQ(terminal.getScrollInvariantUpdateRange(), std::make_pair(0, 3));

    // The same steps on the normal buffer push the top row into the scrollback, and then only the
    // range in screen rows is marked.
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
    // The region is rows 1 to 4. At column 0 a backspace stays put unless reverse wraparound is
    // on; then it goes to the last column of the row above, and from the region's top row to its
    // bottom row. Column 20 is the pending wrap: without reverse wraparound the step counts from
    // the last column, 19, and ends at 18, with it the cursor ends on 19.
    const std::vector<Case> cases{
        {0, 3, false, {0, 3}},   {0, 3, true, {19, 2}},  {0, 1, true, {19, 4}},
        {20, 3, false, {18, 3}}, {20, 3, true, {19, 3}},
    };
    for (const Case& c : cases) {
        auto terminal = numberedRows();
        setRegion(*terminal, 1, 4);
        terminal->feed(c.reverse ? "\x1b[?45h" : "\x1b[?45l");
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
    // The alternate buffer saves its own position, goes home and restores it. Back on the normal
    // buffer, the restore has to give the position saved there before the switch, not this one.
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
    // The bell, the title change, the checksum request and the colour query would each call a
    // host. None is there, yet the title must still be stored.
    terminal.feed("\a\x1b]2;title\x07\x1b[1;1;1;1;1;1*y\x1b]4;1;?\x07");
    EXPECT_EQ(terminal.terminalTitle, "title");
}

TEST(TerminalScrollingTest, ConformanceLevelAndControlForm) {
    struct Case {
        std::string input;
        Terminal::TerminalConformance level;
        bool send8bit;
    };
    // From level 62 up, a second parameter of 1 chooses 7-bit controls and 0 chooses 8-bit ones.
    // Level 61 stays 7-bit even when the parameter is 2.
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

TEST(TerminalScrollingTest, ScrollRegionAndMarginsFromTheirSequences) {
    struct Case {
        std::string input;
        int top, bottom, left, right;
        std::pair<int, int> cursor;
    };
    // Expected edges count from 0 and include the last row or column, so 5;10 gives 4 and 9. A
    // zero or missing end means the screen edge. A region whose top is not above its bottom leaves
    // the old one in place, whereas a left margin beyond the right one is pulled back to it, as
    // 30;20 giving 19 and 19 shows. In origin mode home is the region's top row, hence the cursor
    // at row 4 in the second case.
    const std::vector<Case> cases{
        {"\x1b[3;3H\x1b[5;10r", 4, 9, 0, 79, {0, 0}},
        {"\x1b[?6h\x1b[5;10r", 4, 9, 0, 79, {0, 4}},
        {"\x1b[5;10r\x1b[3;3H\x1b[10;5r", 4, 9, 0, 79, {0, 0}},
        {"\x1b[5;10r\x1b[30r", 4, 9, 0, 79, {0, 0}},
        // A region of one row is refused; the cursor still goes home.
        {"\x1b[5;10r\x1b[3;3H\x1b[5;5r", 4, 9, 0, 79, {0, 0}},
        {"\x1b[5;10r\x1b[r", 0, 23, 0, 79, {0, 0}},
        {"\x1b[5;10r\x1b[1;0r", 0, 23, 0, 79, {0, 0}},
        {"\x1b[99999999999;999999999999r", 0, 23, 0, 79, {0, 0}},
        {"\x1b[?69h\x1b[3;3H\x1b[5;20s", 0, 23, 4, 19, {2, 2}},
        {"\x1b[?69h\x1b[5s", 0, 23, 4, 79, {0, 0}},
        {"\x1b[?69h\x1b[5;0s", 0, 23, 4, 79, {0, 0}},
        {"\x1b[?69h\x1b[30;20s", 0, 23, 19, 19, {0, 0}},
        {"\x1b[?69h\x1b[5;200s", 0, 23, 4, 79, {0, 0}},
        {"\x1b[?69h\x1b[99999999999;99999999999s", 0, 23, 79, 79, {0, 0}},
        // Without margin mode the same sequence saves the cursor.
        {"\x1b[3;3H\x1b[5;20s\x1b[H\x1b[u", 0, 23, 0, 79, {2, 2}},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(80, 24));
        terminal.feed(c.input);
        const Buffer& b = terminal.buffer();
        EXPECT_EQ((std::vector{b.scrollTop(), b.scrollBottom(), b.marginLeft(), b.marginRight()}),
                  (std::vector{c.top, c.bottom, c.left, c.right}))
            << c.input;
        EXPECT_EQ(terminal.getCursorLocation(), c.cursor) << c.input;
    }
}

TEST(TerminalScrollingTest, ScrollDownMovesTheRegionAndOpensBlanksInTheBackground) {
    struct Case {
        std::string input;
        std::string screen;
    };
    // A count of 0 acts as 1, and 100 is cut to the region's height and leaves it blank. In the
    // region of rows 2 to 5, a scroll by two opens two blanks, keeps 222 and 333 and drops the
    // rest. With margins on columns 1 and 2, the first digit of each row stays in place, so the
    // second row reads 1 followed by 00.
    const std::vector<Case> cases{
        {"\x1b[T", "|000|111|222|333|444"},
        {"\x1b[0T", "|000|111|222|333|444"},
        {"\x1b[100T", ""},
        {"\x1b[3;6r\x1b[2T", "000|111|||222|333"},
        // With margins only their columns move.
        {"\x1b[?69h\x1b[2;3s\x1b[T", "0|100|211|322|433|544"},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(20, 6));
        terminal.feed("000\r\n111\r\n222\r\n333\r\n444\r\n555");
        terminal.feed(c.input);
        EXPECT_EQ(screen(terminal), c.screen) << c.input;
    }
    auto terminal = numberedRows();
    // The row opened at the top must carry the background selected just before the scroll.
    terminal->feed("\x1b[44m\x1b[T");
    EXPECT_EQ((*terminal->getLine(0))[3].attribute.bg, Attribute::Color::ansi256(4));
}
