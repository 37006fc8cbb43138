/*
 * Drives the sequences that copy, fill and erase rectangles, insert columns, draw the alignment
 * pattern and set a row's render mode, then compares the screen text, cells and cursor. The
 * table-driven cases each start from a new 10 x 5 terminal filled with letters, so an edit shows
 * up as misplaced or missing letters. The other tests look at what the text cannot show: raw
 * codes, attributes and modes.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// A 10 x 5 screen of distinct letters, row r holding the letters from 'a' + 10 * r on.
std::string grid() {
    std::string text;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 10; ++c) {
            // The capitals wrap round after Z: row 4, column 6 gives (20 + 6) % 26 = 0, so that
            // row ends in "ABCD".
            text += static_cast<char>(r < 2 ? 'a' + (10 * r + c) : 'A' + (10 * (r - 2) + c) % 26);
        }
        // A line break after the last row would scroll the first one away.
        if (r < 4) {
            text += "\r\n";
        }
    }
    return text;
}

void expectScreens(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [input, expected] : cases) {
        Terminal terminal(nullptr, smallOptions(10, 5));
        // The grid leaves the cursor on the last row, so cases that depend on its position move it
        // first.
        terminal.feed(grid() + input);
        EXPECT_EQ(screen(terminal), expected) << input;
    }
}

} // namespace

TEST(TerminalRectanglesTest, RectangleOperations) {
    const std::string g = "abcdefghij|klmnopqrst|ABCDEFGHIJ|KLMNOPQRST|UVWXYZABCD";
    // An overlapping copy must act as if the source were read first: "abcde" moved to column 3
    // gives "ababcdehij", while copying in place from the left would give "abababahij". Copies
    // naming a page other than 1 do nothing, as do areas whose bottom or right is 0. Fill code
    // 1114112 is one past the last Unicode scalar and leaves a blank.
    expectScreens({
        {"", g},
        // DECCRA: rows 1-2, columns 1-3 to row 4, column 6.
        {"\x1b[1;1;2;3;1;4;6;1$v", "abcdefghij|klmnopqrst|ABCDEFGHIJ|KLMNOabcST|UVWXYklmCD"},
        {"\x1b[$v", g},
        // Only the columns that fit, only the rows that fit.
        {"\x1b[1;1;5;10;1;4;6;1$v", "abcdefghij|klmnopqrst|ABCDEFGHIJ|KLMNOabcde|UVWXYklmno"},
        {"\x1b[1;1;2;3;2;4;6;1$v\x1b[1;1;2;3;1;4;6;3$v", g},
        // Overlapping source and destination.
        {"\x1b[1;1;1;5;1;1;3;1$v", "ababcdehij|klmnopqrst|ABCDEFGHIJ|KLMNOPQRST|UVWXYZABCD"},
        // DECFRA, DECERA, DECSERA.
        {"\x1b[42;2;2;3;3$x", "abcdefghij|k**nopqrst|A**DEFGHIJ|KLMNOPQRST|UVWXYZABCD"},
        {"\x1b[1114112;1;1;1;1$x", " bcdefghij|klmnopqrst|ABCDEFGHIJ|KLMNOPQRST|UVWXYZABCD"},
        {"\x1b[2;2;3;3$z", "abcdefghij|k  nopqrst|A  DEFGHIJ|KLMNOPQRST|UVWXYZABCD"},
        {"\x1b[4;9${", "abcdefghij|klmnopqrst|ABCDEFGHIJ|KLMNOPQR|UVWXYZAB"},
        {"\x1b[1;1;0;5$z\x1b[1;1;5;0$z", g},
        // Origin mode counts the area from the region's top row.
        {"\x1b[3;5r\x1b[?6h\x1b[1;1;1;2$z",
         "abcdefghij|klmnopqrst|  CDEFGHIJ|KLMNOPQRST|UVWXYZABCD"},
        // DECIC in every row of the region; nothing right of the right margin.
        {"\x1b[2;3r\x1b[1;3H\x1b[2'}", "abcdefghij|kl  mnopqr|AB  CDEFGH|KLMNOPQRST|UVWXYZABCD"},
        {"\x1b[?69h\x1b[1;5s\x1b[1;8H\x1b[2'}", g},
        // Huge parameters are clamped, not overflowed.
        {"\x1b[9999999999999;9999999999999;1;1;1;99999999999;99999999999;1$v", g},
        {"\x1b[42;1;1;99999999999999;99999999999999$x",
         "**********|**********|**********|**********|**********"},
        // Other intermediates only log.
        {"\x1b[#{\x1b[#}\x1b[42;1;1;1;1#x", g},
    });
}

TEST(TerminalRectanglesTest, FillKeepsTheCodeAsGiven) {
    Terminal terminal(nullptr, smallOptions(10, 5));
    terminal.feed("x\x1b[0;1;1;1;1$x");
    // Zero is stored as it is, not turned into a space.
    EXPECT_EQ(terminal.getCharData(0, 0)->code, 0);
    terminal.feed("\x1b[31m\x1b[233;1;2;1;2$x");
    EXPECT_EQ(terminal.getCharData(1, 0)->code, 0xE9);
    // The fill takes the current attribute, here the red foreground.
    EXPECT_EQ(terminal.getCharData(1, 0)->attribute.fg, Attribute::Color::ansi256(1));
}

TEST(TerminalRectanglesTest, AlignmentPatternFillsTheScreenAndHomesTheCursor) {
    Terminal terminal(nullptr, smallOptions(4, 3));
    terminal.feed("ab\x1b[2;3r\x1b[?6h\x1b[4m\x1b[44m\x1b#8");
    EXPECT_EQ(screen(terminal), "EEEE|EEEE|EEEE");
    // Home respects origin mode: the region starts at the second row, hence row index 1, although
    // the pattern covers all rows.
    EXPECT_EQ(terminal.getCursorLocation(), (std::pair{0, 1}));
    const CharData cell = *terminal.getCharData(3, 2);
    // The background in force is kept, but the underline is not.
    EXPECT_EQ(cell.attribute.bg, Attribute::Color::ansi256(4));
    EXPECT_EQ(cell.attribute.style, CharacterStyle());
    EXPECT_EQ(terminal.getUpdateRange(), (std::pair{0, 3}));
}

TEST(TerminalRectanglesTest, LineRenderModesChangeOnlyTheMode) {
    Terminal terminal(nullptr, smallOptions(10, 3));
    // Column index 3 lies within the five columns a double-width row shows, so the cursor can stay
    // put.
    terminal.feed("abcdefghij\x1b[1;4H\x1b#6");
    EXPECT_EQ(terminal.getLine(0)->renderMode, BufferLine::RenderLineMode::doubleWidth);
    EXPECT_EQ(screen(terminal), "abcdefghij");
    EXPECT_EQ(terminal.getCursorLocation(), (std::pair{3, 0}));
    for (const auto& [final, mode] : std::vector<std::pair<char, BufferLine::RenderLineMode>>{
             {'3', BufferLine::RenderLineMode::doubledTop},
             {'4', BufferLine::RenderLineMode::doubledDown},
             {'5', BufferLine::RenderLineMode::single}}) {
        terminal.feed(std::string("\x1b#") + final);
        EXPECT_EQ(terminal.getLine(0)->renderMode, mode);
    }
}
