/*
 * Runs the terminal end to end: a test feeds bytes, then reads the screen, the cursor, the
 * attributes, the redraw marks or what a recording host received. Table tests build a fresh
 * terminal for each case, so no case depends on the one before, and the failing input is printed
 * with the result. Positions in the expectations count from 0, while the parameters inside the
 * sequences count from 1. Several tests clear the redraw ranges between preparation and the step
 * under test, since marks add up until cleared. The rest covers host lifetime, colours, small
 * static parsers and the child's environment.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

#include <locale.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

struct EditCase {
    std::string input;
    std::string screen;
};

// The screen is compared as one string: rows joined by a bar, with trailing blanks and empty last
// rows left out. An expected "1" on four rows therefore also says that the other three are empty.
void expectEdits(const std::vector<EditCase>& cases, int cols, int rows) {
    for (const EditCase& c : cases) {
        Terminal terminal(nullptr, smallOptions(cols, rows));
        terminal.feed(c.input);
        EXPECT_EQ(screen(terminal), c.screen) << "input: " << c.input;
    }
}

// Gives column, then row, both from 0. The column can equal the width while a wrap is pending.
std::string cursorText(Terminal& terminal) {
    const auto [x, y] = terminal.getCursorLocation();
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TEST(TerminalTest, ScreenEditingCommands) {
    // Counts larger than the room left are cut to it, even those too long for an integer, and a
    // count of 0 acts as 1. An erase with an unknown selector, as in 3K, changes nothing. Erasing
    // above includes the cursor's own cell, so on row 1 the 2 goes as well. A repeat with nothing
    // printed before it does nothing.
    expectEdits(
        {
            {"abcdef\x1b[1;3H\x1b[@", "ab cdef"},
            {"abcdef\x1b[1;3H\x1b[0@", "ab cdef"},
            {"abcdef\x1b[1;3H\x1b[2P", "abef"},
            {"abcdef\x1b[1;3H\x1b[99X", "ab"},
            {"abcdef\x1b[1;3H\x1b[K", "ab"},
            {"abcdef\x1b[1;3H\x1b[1K", "   def"},
            {"abcdef\x1b[1;3H\x1b[2K", ""},
            {"abcdef\x1b[1;3H\x1b[3K", "abcdef"},
            {"1\r\n2\r\n3\x1b[2;1H\x1b[J", "1"},
            {"1\r\n2\r\n3\x1b[2;1H\x1b[1J", "||3"},
            {"1\r\n2\r\n3\x1b[2J", ""},
            {"1\r\n2\r\n3\x1b[2;1H\x1b[L", "1||2|3"},
            {"1\r\n2\r\n3\x1b[1;1H\x1b[2M", "3"},
            {"1\r\n2\r\n3\x1b[2S", "3"},
            {"ab\x1b[3b", "abbbb"},
            // REP repeats the character printed last, wherever the cursor went since.
            {"\x1b[3bx", "x"},
            {"abc\r\x1b[2b", "ccc"},
            {"abc\r\x1b[K\x1b[2;2H\x1b[b", "| c"},
            {"abcdef\x1b[1;2H\x1b[2'~", "adef"},
            {"abcdef\x1b[1;2H\x1b[99'~", "a"},
            {"a\x1b[99999999999999999999@b", "ab"},
            {"1\r\n2\x1b[1;1H\x1b[9999999999L", ""},
        },
        10, 4);
}

TEST(TerminalTest, CursorMovesAndTabs) {
    struct Case {
        std::string input;
        std::string cursor;
    };
    // The screen is 10 by 6, so tab stops lie at columns 0 and 8, and a tab with no stop ahead
    // ends in the last column, 9. Moves stop at the edges: 99;99 ends at 9,5. The back tab case
    // starts from column 8, row 5 after clamping, and goes to the stop at 0.
    const std::vector<Case> cases{
        {"\x1b[5;5H", "4,4"},
        {"\x1b[99;99H", "9,5"},
        {"\x1b[3;3H\x1b[A", "2,1"},
        {"\x1b[3;3H\x1b[9B", "2,5"},
        {"\x1b[3;3H\x1b[C", "3,2"},
        {"\x1b[3;3H\x1b[500C", "9,2"},
        {"\x1b[3;3H\x1b[D", "1,2"},
        {"\x1b[3;3H\x1b[E", "0,3"},
        {"\x1b[3;3H\x1b[F", "0,1"},
        {"\x1b[7G", "6,0"},
        {"\x1b[100`", "9,0"},
        {"\x1b[4d", "0,3"},
        {"\x1b[2;2H\x1b[3a", "4,1"},
        {"\x1b[2;2H\x1b[3e", "1,4"},
        {"\x1b[2;5f", "4,1"},
        {"\tx", "9,0"},
        {"\t\t", "9,0"},
        {"\x1b[I", "8,0"},
        {"\x1b[9;9H\x1b[Z", "0,5"},
        // HT at the pending-wrap position keeps the wrap pending.
        {"abcdefghij\t", "10,0"},
        {"\x1b[3;3H\x1b"
         "7\x1b[H\x1b"
         "8",
         "2,2"},
        {"\x1b[3;3H\x1b[s\x1b[H\x1b[u", "2,2"},
        {"\x1b[3g\t", "9,0"},
        {"ab\b", "1,0"},
        {"\b", "0,0"},
        {"abc\r", "0,0"},
        {"\x1b[3;3H\x1b"
         "D",
         "2,3"},
        {"\x1b[3;3H\x1bM", "2,1"},
        {"\x1b[3;3H\x1b"
         "E",
         "0,3"},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(10, 6));
        terminal.feed(c.input);
        EXPECT_EQ(cursorText(terminal), c.cursor) << "input: " << c.input;
    }
}

TEST(TerminalTest, LineFeedsScrollIntoTheScrollback) {
    TerminalOptions options = smallOptions(80, 24);
    options.scrollback = 500;
    Terminal terminal(nullptr, options);
    terminal.feed("top");
    for (int i = 0; i < 53; ++i) {
        terminal.feed("\n");
    }
    Buffer& buffer = terminal.buffer();
    EXPECT_EQ(buffer.yBase(), 30);
    EXPECT_EQ(buffer.yDisp(), 30);
    EXPECT_EQ(ScreenSnapshot::utf8(buffer.lines()[0]->translateToString(true)), "top");
}

TEST(TerminalTest, ScrollingInsideARegionKeepsTheScrollback) {
    Terminal terminal(nullptr, smallOptions(10, 6));
    terminal.feed("0\r\n1\r\n2\r\n3\r\n4\r\n5");
    Buffer& buffer = terminal.buffer();
    // The region is rows 1 to 3 and the cursor is on its last row. The line feed drops the 1 for
    // good, because a region that does not start at row 0 sends nothing to the scrollback, and
    // yBase stays 0.
    terminal.feed("\x1b[2;4r\x1b[4;1H\n");
    EXPECT_EQ(screen(terminal), "0|2|3||4|5");
    EXPECT_EQ(buffer.yBase(), 0);

    // A region starting at the top row sends its first row into the scrollback.
    terminal.feed("\x1b[1;4r\x1b[4;1H\n");
    EXPECT_EQ(screen(terminal), "2|3|||4|5");
    EXPECT_EQ(buffer.yBase(), 1);
    EXPECT_EQ(ScreenSnapshot::utf8(buffer.lines()[0]->translateToString(true)), "0");

    // Reverse index at the top opens a blank row and drops the region's bottom row.
    terminal.feed("\x1b[1;1H\x1bM");
    EXPECT_EQ(screen(terminal), "|2|3||4|5");
}

TEST(TerminalTest, ScrollBlanksTakeTheCurrentBackground) {
    // A growing ring, a full one that recycles its oldest line, and one without scrollback.
    for (const int scrollback : {500, 2, 0}) {
        TerminalOptions options = smallOptions(10, 3);
        options.scrollback = scrollback;
        Terminal terminal(nullptr, options);
        // On three rows the first two line feeds only move the cursor and the other four scroll.
        // With a scrollback of 2 the ring fills after two scrolls, so the last two reuse old
        // lines, whose cells must be given the new background.
        terminal.feed("x\x1b[44m\n\n\n\n\n\n");
        EXPECT_EQ((*terminal.getLine(2))[5].attribute.bg, Attribute::Color::ansi256(4))
            << "scrollback " << scrollback;
    }
}

TEST(TerminalTest, EditsThatTouchRowStateAndRedrawRanges) {
    // Erasing below from column 0 clears the row's wrapped mark; from further right it stays.
    Terminal wrapped(nullptr, smallOptions(4, 3));
    // Six letters on four columns wrap, so row 1 is marked as a continuation of row 0. The erase
    // then starts at its first column.
    wrapped.feed("abcdef\x1b[2;1H\x1b[J");
    EXPECT_FALSE(wrapped.getLine(1)->isWrapped);
    wrapped.feed("\x1b[1;1Habcdef\x1b[2;2H\x1b[J");
    EXPECT_TRUE(wrapped.getLine(1)->isWrapped);

    // ICH left of the left margin does nothing.
    Terminal margins(nullptr, smallOptions(10, 2));
    // The margins are columns 4 to 7 and the cursor is at column 1, outside them.
    margins.feed("abcdefghij\x1b[?69h\x1b[5;8s\x1b[1;2H\x1b[3@");
    EXPECT_EQ(screen(margins), "abcdefghij");
    // From column 5, only f, g and h can move. One blank goes in, h is pushed out at the margin,
    // and i and j stay.
    margins.feed("\x1b[1;6H\x1b[@");
    EXPECT_EQ(screen(margins), "abcde fgij");

    // Reverse index at the top of a region marks the region for redraw.
    Terminal reverse(nullptr, smallOptions(10, 6));
    reverse.feed("\x1b[2;5r\x1b[2;1H");
    reverse.clearUpdateRange();
    reverse.feed("\x1bM");
    EXPECT_EQ(reverse.getUpdateRange(), (std::pair{1, 4}));
}

TEST(TerminalTest, ResizeKeepsTheSavedCursorAtItsDistance) {
    Terminal terminal(nullptr, smallOptions(10, 6));
    // Saves row 2, then moves to the last row, so that shrinking the screen has to push rows out
    // at the top.
    terminal.feed("\x1b[3;1H\x1b"
                  "7\x1b[6;1H");
    terminal.resize(10, 3);
    // The screen lost its top three rows to the scrollback: the saved row moves with them.
    EXPECT_EQ(terminal.getCursorLocation().second, 2);
    // The saved row went from 2 to 2 - 3 = -1. The restore shows the cursor on row 0 but leaves
    // the stored value negative, so the distance is not lost.
    terminal.feed("\x1b"
                  "8");
    EXPECT_EQ(terminal.getCursorLocation().second, 0);
    EXPECT_EQ(terminal.buffer().savedY, -1);
}

TEST(TerminalTest, RepliesCarryOneSegmentAndTheCurrentGeneration) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(10, 4));
    terminal.setOutboundGeneration(7);
    // The rectangle of two rows and two columns holds four blanks: 4 x 0x20 = 0x80, and its 16-bit
    // negation is FF80.
    terminal.feed("\x1b[1;1;1;1;2;2*y");
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].generation, 7u);
    ASSERT_EQ(host.events[0].segments.size(), 1u);
    EXPECT_EQ(host.events[0].segments[0].origin, TerminalOutboundOrigin::emulatorGeneratedReply);
    EXPECT_EQ(replies(host), "\x1bP1!~FF80\x1b\\");

    // An empty reply is still passed on as an event with one segment that has no bytes.
    terminal.sendResponse("");
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_TRUE(host.events[1].segments[0].bytes.empty());
}

TEST(TerminalTest, ChecksumAndColourReplies) {
    struct Case {
        std::string input;
        std::string reply;
    };
    // The first parameter comes back in the reply, so a program can match answer to request. With
    // the rectangle missing or ending at 0 the checksum is 0000. The traced sums are 0x10000 -
    // 0x83 = 0xFF7D for AB and 0x10000 - 0x20 = 0xFFE0 for the blank. Colour queries with an index
    // above 255 and colours that do not parse get no answer.
    const std::vector<Case> cases{
        {"\x1b[5;1*y", "\x1bP5!~0000\x1b\\"},
        {"\x1b[0;1;1;1;0;0*y", "\x1bP0!~0000\x1b\\"},
        {"\x1b[*y", "\x1bP0!~0000\x1b\\"},
        // The 16-bit negation of the sum, upper case: 0x41 + 0x42, one blank cell.
        {"AB\x1b[3;1;1;1;1;2*y", "\x1bP3!~FF7D\x1b\\"},
        {"\x1b G\x1b[4;1;1;1;1;1*y", "\x90"
                                     "4!~FFE0\x9c"},
        // Only the intermediate "*" asks for a checksum: the VT100 self-test and the bare final
        // byte are ignored, so nothing reaches the program as typed input.
        {"\x1b[2;1y", ""},
        {"\x1b[4;1;1;1;1;1y", ""},
        {"\x1b[4;1;1;1;1;1$y", ""},
        {"\x1b]4;300;?\x07", ""},
        {"\x1b]4;1;zzz\x07", ""},
    };
    for (const Case& c : cases) {
        RecordingDelegate host;
        Terminal terminal(&host, smallOptions(10, 4));
        terminal.feed(c.input);
        EXPECT_EQ(replies(host), c.reply) << "input: " << c.input;
    }

    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(10, 4));
    // One sequence may hold several pairs of index and value: here colour 1 is set and colour 2 is
    // asked for, and only the query is answered. Two hex digits are widened to 16 bits, so ff
    // becomes FFFF.
    terminal.feed("\x1b]4;1;#ff0000;2;?\x07");
    EXPECT_EQ(terminal.ansiColors()[1], (Color{0xFFFF, 0, 0}));
    EXPECT_EQ(replies(host), "\x1b]4;2;" + terminal.ansiColors()[2].formatAsXcolor() + "\x1b\\");
}

TEST(TerminalTest, ChecksumNeedsATrustedProcess) {
    RecordingDelegate host;
    host.trusted = false;
    Terminal terminal(&host, smallOptions(10, 4));
    // The request is still answered in the usual form, but with zero where the sum would be FF7D,
    // so the reply tells nothing about the cells.
    terminal.feed("AB\x1b[3;1;1;1;1;2*y");
    EXPECT_EQ(replies(host), "\x1bP3!~0000\x1b\\");
}

TEST(TerminalTest, AHostDestroyedFirstIsNoLongerCalled) {
    auto host = std::make_unique<RecordingDelegate>();
    Terminal terminal(host.get(), smallOptions(10, 4));
    terminal.feed("\x07");
    EXPECT_EQ(host->bells, 1);
    // The terminal holds only a plain pointer from the test's side, yet it must notice that its
    // host is gone and return null from then on.
    host.reset();
    EXPECT_EQ(terminal.delegate(), nullptr);
    // Replies, notifications and scrolling all find no host instead of freed memory.
    terminal.feed("\x07\x1b[c\x1b]2;t\x07\x1b[?1049h\x1b[?1049l\n\n\n\n\x1b[?2026h\x1b[18t");
    EXPECT_EQ(terminal.terminalTitle, "t");

    // A copy of a host is a host of its own.
    RecordingDelegate original;
    // The terminal is tied to the copy alone. Destroying the copy must clear that tie, and the
    // original must still be usable as a host afterwards.
    auto copy = std::make_unique<RecordingDelegate>(original);
    Terminal second(copy.get());
    copy.reset();
    EXPECT_EQ(second.delegate(), nullptr);
    second.setDelegate(&original);
    EXPECT_EQ(second.delegate(), &original);
}

TEST(TerminalTest, FocusReportsFollowTheControlForm) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(10, 4));
    // Without sendFocus the change is noted but not reported.
    terminal.setTerminalFocus(true);
    EXPECT_TRUE(host.sent.empty());
    terminal.sendFocus = true;
    // The focus was already set, and the report is still sent; a repeat is not filtered out.
    terminal.setTerminalFocus(true);
    // Switches to 8-bit controls, so the focus-out report begins with the single byte 9B and not
    // with ESC and a bracket.
    terminal.feed("\x1b G");
    terminal.setTerminalFocus(false);
    EXPECT_EQ(replies(host), "\x1b[I\x9bO");
}

TEST(TerminalTest, NewGenerationDropsAHalfParsedSequence) {
    Terminal terminal(nullptr, smallOptions(10, 3));
    terminal.feed("\x1b[2");
    // The generation is already 0, so this is no change and the half sequence survives: the C
    // completes it and moves the cursor two columns.
    terminal.setOutboundGeneration(0);
    terminal.feed("C");
    EXPECT_EQ(cursorText(terminal), "2,0");

    terminal.feed("\x1b[2");
    // A real change throws the half sequence away, so the C that follows is plain text, printed at
    // column 2 where the cursor stood.
    terminal.setOutboundGeneration(1);
    terminal.feed("Cx");
    EXPECT_EQ(screen(terminal), "  Cx");
}

TEST(TerminalTest, TitlesBellsAndProgressReachTheDelegate) {
    RecordingDelegate host;
    Terminal terminal(&host, smallOptions(10, 3));
    // The second title holds a byte that is not valid UTF-8 and arrives as an empty string. Of the
    // two BEL bytes the first only ends its sequence, so one bell rings.
    terminal.feed("\x1b]2;hello\x07\x1b]0;bad\xff\x1b\\\a");
    EXPECT_EQ(host.titles, (std::vector<std::string>{"hello", ""}));
    EXPECT_EQ(host.bells, 1);
    // The value 150 is cut to 100, the remove state ignores its number, and the unknown state 5
    // yields no report, so two are expected.
    terminal.feed("\x1b]9;4;1;150\x07\x1b]9;4;0;50\x07\x1b]9;4;5\x07");
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0], (ProgressReport{ProgressReportState::set, 100}));
    EXPECT_EQ(host.reports[1], (ProgressReport{ProgressReportState::remove, std::nullopt}));
}

TEST(TerminalTest, ResetAndResizeKeepTheirPromises) {
    Terminal terminal(nullptr, smallOptions(10, 3));
    terminal.hideCursor();
    terminal.feed("abc\x1b[2");
    // The reset has to drop the unfinished sequence too, or the x would be taken as its final byte
    // and not appear on the screen. The hidden cursor is a setting of the host's side and outlives
    // the reset.
    terminal.cmdReset();
    terminal.feed("x");
    EXPECT_TRUE(terminal.cursorHidden);
    EXPECT_EQ(screen(terminal), "x");

    // Sizes below two columns or one row are raised to that minimum, on a resize as well as at
    // construction.
    terminal.resize(1, 0);
    EXPECT_EQ(terminal.getDims(), std::make_pair(2, 1));
    Terminal tiny(nullptr, smallOptions(0, 0));
    EXPECT_EQ(tiny.getDims(), std::make_pair(2, 1));
}

TEST(TerminalTest, RedrawRangesAccumulateUntilCleared) {
    Terminal terminal(nullptr, smallOptions(10, 24));
    EXPECT_FALSE(terminal.getUpdateRange());
    // Marks widen one range and do not form a list: after rows 3, 2, 1 and 4 it runs from 1 to 4.
    terminal.updateRange(3);
    terminal.updateRange(2);
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(2, 3));
    terminal.updateRange(1);
    terminal.updateRange(4);
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(1, 4));
    // A negative row is ignored.
    terminal.updateRange(-1);
    // The extra argument keeps this mark out of the scroll-invariant range, which therefore still
    // ends at 4.
    terminal.updateRange(5, true);
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(1, 5));
    EXPECT_EQ(terminal.getScrollInvariantUpdateRange(), std::make_pair(1, 4));
    terminal.clearUpdateRange();
    EXPECT_FALSE(terminal.getScrollInvariantUpdateRange());
    terminal.updateFullScreen();
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(0, 24));

    // Marking the row marked last again is skipped only while the ranges still hold it.
    terminal.updateRange(1);
    terminal.clearUpdateRange();
    terminal.updateRange(1);
    EXPECT_EQ(terminal.getUpdateRange(), std::make_pair(1, 1));
    EXPECT_EQ(terminal.getScrollInvariantUpdateRange(), std::make_pair(1, 1));
    Terminal scrolled(nullptr, smallOptions(10, 3));
    // Six lines on three rows leave yBase at 3, so the view can be moved between offsets 0 and 3.
    scrolled.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    scrolled.buffer().setYDisp(0);
    scrolled.updateRange(1);
    // Offset 3 plus three rows puts the full-screen mark at buffer rows 3 to 6. Row 1 at offset 0
    // is outside it, so the repeated mark must widen the range to 1 to 6 and must not be skipped
    // as already done.
    scrolled.buffer().setYDisp(3);
    scrolled.updateFullScreen();
    scrolled.buffer().setYDisp(0);
    scrolled.updateRange(1);
    EXPECT_EQ(scrolled.getScrollInvariantUpdateRange(), std::make_pair(1, 6));
}

// What changed since the last redraw, cell by cell while every change named its cells: a run of
// letters takes its cells and one on each side, a cursor position its old and new cells; anything
// that takes whole rows leaves the rows alone to count.
TEST(TerminalTest, DamagedCellsFollowTheCellsThatChanged) {
    using Runs = std::vector<std::pair<int, int>>;
    // The first input prepares the screen and its marks are cleared; only the second one is
    // measured. Runs are half open: 0 and 3 mean columns 0, 1 and 2.
    struct Case {
        std::string before;
        std::string input;
        int row;
        std::optional<Runs> runs; // nothing: whole rows
    };
    // In the second case the a lands in column 4 and takes 3 to 5; the cursor then jumps from 5 to
    // 13, where the b takes 12 to 14. The columns between stay unmarked. In the third, the old
    // cursor cell, 2, is marked along with its neighbours although no text changed there. Writing
    // y and z from the last column wraps, which falls back to whole rows.
    const std::vector<Case> cases = {
        {"", "ab", 0, Runs{{0, 3}}},
        {"\x1b[1;5H", "a\x1b[8Cb", 0, Runs{{3, 6}, {12, 15}}},
        {"\x1b[2;3H", "\x1b[2;15Hx", 1, Runs{{1, 4}, {13, 16}}},
        // The last column's neighbour on the right is past the row.
        {"\x1b[1;20H", "z", 0, Runs{{18, 20}}},
        // The wide character the run cuts in half loses its other half with it.
        {"\xe6\x97\xa5\r", "q", 0, Runs{{0, 2}}},
        // US ASCII designated, as a program's attribute reset sends it, maps no character.
        {"\x1b(B\x1b[m", "a", 0, Runs{{0, 2}}},
        {"\x1b(0\x1b(B", "a", 0, Runs{{0, 2}}},
        {"\x1b(0", "q", 0, std::nullopt},
        {"", "\x1b[K", 0, std::nullopt},
        {"", "a\r\n\x1b[2Kb", 1, std::nullopt},
        {"\x1b[1;20H", "yz", 0, std::nullopt},
        {"", "\x1b[?1049h", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(20, 4));
        terminal.feed(c.before);
        terminal.clearUpdateRange();
        terminal.feed(c.input);
        const DamagedCells& damaged = terminal.damagedCells();
        EXPECT_EQ(damaged.precise(), c.runs.has_value()) << c.input;
        // Column runs are compared only when both sides are precise; after a change by whole rows
        // there is nothing to compare.
        if (c.runs && damaged.precise()) {
            EXPECT_EQ(damaged.columnRuns(c.row), *c.runs) << c.input;
            EXPECT_TRUE(terminal.getUpdateRange()) << c.input;
        }
    }
    // A clear starts afresh; past 64 columns a mark takes whole blocks of columns.
    Terminal wide(nullptr, smallOptions(200, 4));
    // The erase makes the damage imprecise first, so the clear is shown to bring precision back.
    wide.feed("\x1b[K");
    wide.clearUpdateRange();
    // At 200 columns the blocks here are four columns wide. The old cursor at 0 takes block 0 to
    // 3, the letters at 10 and 11 with their neighbours 9 and 12 take two blocks, 8 to 15, and the
    // last column takes 196 to 199.
    wide.feed("\x1b[1;11Hab\x1b[1;200Hc");
    ASSERT_TRUE(wide.damagedCells().precise());
    EXPECT_EQ(wide.damagedCells().columnRuns(0), (Runs{{0, 4}, {8, 16}, {196, 200}}));
    EXPECT_EQ(wide.damagedCells().columnRuns(1), Runs{});
}

// Rows marked for their cells, which a view may find it shows already, against rows marked for
// how their cells look, which it repaints whatever it shows.
TEST(TerminalTest, OnlyWhatChangesHowCellsLookMarksTheLook) {
    struct Case {
        std::string input;
        bool look;
    };
    // Erasing, printing, a synchronized update and a switch of buffers change cells only. Reverse
    // video changes how unchanged cells are drawn, so it must mark the look; the screen alignment
    // pattern is expected to do so too.
    const std::vector<Case> cases = {
        {"\x1b[H\x1b[2Kab\r\n\x1b[2Kcd\x1b[J", false},
        {"\x1b[?2026h\x1b[2Kab\x1b[?2026l", false},
        {"\x1b[?1049h", false},
        {"\x1b[?5h", true},
        {"\x1b#8", true},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(20, 4));
        terminal.feed("ab\r\ncd");
        terminal.clearUpdateRange();
        terminal.feed(c.input);
        EXPECT_TRUE(terminal.getUpdateRange()) << c.input;
        EXPECT_EQ(terminal.lookChanged(), c.look) << c.input;
        // The mark for the look lives and dies with the redraw range: one clear removes both.
        terminal.clearUpdateRange();
        EXPECT_FALSE(terminal.lookChanged()) << c.input;
    }
    Terminal marked(nullptr, smallOptions(20, 4));
    marked.clearUpdateRange();
    marked.updateLook(1, 2);
    EXPECT_EQ(marked.getUpdateRange(), std::make_pair(1, 2));
    EXPECT_TRUE(marked.lookChanged());
}

TEST(TerminalTest, ColourSettersNotifyOnceAndRebuildByStrategy) {
    // Counts the calls and passes them on to the base class, so the default behaviour still takes
    // place while it is being counted.
    struct ColourHost : RecordingDelegate {
        int foregroundCalls = 0;
        int paletteChanges = 0;
        void setForegroundColor(Terminal& source, const Color& color) override {
            ++foregroundCalls;
            TerminalDelegate::setForegroundColor(source, color);
        }
        void colorChanged(Terminal&, std::optional<int> index) override {
            // Only a notice without an index counts here, the one that stands for the whole
            // palette; changes to single colours are left out.
            paletteChanges += index ? 0 : 1;
        }
    } host;
    Terminal terminal(&host);
    // Under the strategy in force at the start the palette depends on the foreground, so the one
    // setter causes one call for the colour and one palette notice.
    terminal.setForegroundColor(Color{1, 2, 3});
    EXPECT_EQ(terminal.foregroundColor(), (Color{1, 2, 3}));
    EXPECT_EQ(host.foregroundCalls, 1);
    EXPECT_EQ(host.paletteChanges, 1);

    // The second call sets the value already in force and must not notify again, so the count goes
    // from 1 to 2, not 3.
    terminal.setAnsi256PaletteStrategy(Ansi256PaletteStrategy::xterm);
    terminal.setAnsi256PaletteStrategy(Ansi256PaletteStrategy::xterm);
    EXPECT_EQ(host.paletteChanges, 2);
    // With the xterm strategy the palette no longer depends on the foreground, so the count stays
    // at 2.
    terminal.setForegroundColor(Color{4, 5, 6});
    EXPECT_EQ(host.paletteChanges, 2);
}

// Any split of the input gives the same screen, cursor and replies as the whole.
TEST(TerminalTest, RandomSplitsGiveTheSameScreenAndReplies) {
    // The pieces are chosen to have inner boundaries where a cut can hurt: multi-byte characters,
    // joined emoji and flags, combining marks, control sequences and strings with either
    // terminator. A lone 0x85 and a broken UTF-8 pair test the decoder's recovery, and the queries
    // make the terminal reply, so the replies can be compared as well.
    const std::vector<std::string> pieces{
        "hello ",
        "\u4e2d\u6587",
        "e\u0301",
        "\u2764\ufe0f",
        "\U0001F468\u200d\U0001F469",
        "\U0001F1FA\U0001F1F8",
        "\r\n",
        "\x1b[31m",
        "\x1b[3;5H",
        "\x1b[2K",
        "\x1b[L",
        "\x1b[M",
        "\x1b]0;title\x07",
        "\x1b]2;t\x1b\\",
        "\x1b[5;1;1;1;3;3*y",
        "\x1b]4;1;?\x07",
        "\t",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1bM",
        "\x1b[?25h",
        "\x1b[3P",
        "\x1b[2@",
        "\b",
        "\x85",
        "\xc3\x28",
        "\x1b(0qq\x1b(B",
        "\x1b[99X",
        "\x1b[4b",
        "abcdefghijklmnopqrstuvwxyz",
    };
    std::mt19937 random(1234);
    for (int round = 0; round < 30; ++round) {
        std::string input;
        for (int k = 0; k < 60; ++k) {
            input += pieces[random() % pieces.size()];
        }
        RecordingDelegate wholeHost;
        Terminal whole(&wholeHost, smallOptions(20, 6));
        whole.feed(input);

        RecordingDelegate splitHost;
        Terminal split(&splitHost, smallOptions(20, 6));
        size_t at = 0;
        while (at < input.size()) {
            // The size can be 0, so empty chunks are fed too and must change nothing. Otherwise a
            // chunk has one to six bytes, cut to what is left of the input.
            const size_t size = std::min<size_t>(random() % 7, input.size() - at);
            split.feed(std::string_view(input).substr(at, size));
            at += size;
        }
        EXPECT_EQ(screen(split), screen(whole)) << "round " << round;
        EXPECT_EQ(cursorText(split), cursorText(whole)) << "round " << round;
        // Events are compared whole, so the number of replies and their grouping must not depend
        // on the chunks either.
        EXPECT_EQ(splitHost.events, wholeHost.events) << "round " << round;
    }
}

TEST(TerminalTest, GraphicRenditionSetsTheCurrentAttribute) {
    using C = Attribute::Color;
    struct Case {
        std::string input;
        C fg;
        C bg;
        uint8_t style;
    };
    // Values above 255 are cut to 255, for indexes and components alike. The colon form is
    // accepted with or without the empty colour space field. Parameters left over after a complete
    // colour act as ordinary ones, so the 2 behind 38;5;1 means dim. In 38;2;1 the components are
    // missing, no colour is set and the 1 is read as bold. Bright colours start at 8: 95 gives 8 +
    // 5 = 13 and 104 gives 8 + 4 = 12.
    const std::vector<Case> cases{
        {"\x1b[1;31m", C::ansi256(1), C::defaultColor(), CharacterStyle::bold},
        {"\x1b[1;31m\x1b[m", C::defaultColor(), C::defaultColor(), 0},
        {"\x1b[38;5;200;48;2;1;2;3m", C::ansi256(200), C::trueColor(1, 2, 3), 0},
        {"\x1b[38:2::10:20:30m", C::trueColor(10, 20, 30), C::defaultColor(), 0},
        {"\x1b[38:2:10:20:30m", C::trueColor(10, 20, 30), C::defaultColor(), 0},
        {"\x1b[38;5;999m", C::ansi256(255), C::defaultColor(), 0},
        {"\x1b[48;2;7;8;9m", C::defaultColor(), C::trueColor(7, 8, 9), 0},
        {"\x1b[48;5;17m", C::defaultColor(), C::ansi256(17), 0},
        {"\x1b[38;2;300;0;128m", C::trueColor(255, 0, 128), C::defaultColor(), 0},
        {"\x1b[5;5;5m", C::defaultColor(), C::defaultColor(), CharacterStyle::blink},
        {"\x1b[38;5;1;2m", C::ansi256(1), C::defaultColor(), CharacterStyle::dim},
        {"\x1b[38;2;1m", C::defaultColor(), C::defaultColor(), CharacterStyle::bold},
        {"\x1b[95;104m", C::ansi256(13), C::ansi256(12), 0},
        {"\x1b[1;2;3m\x1b[22m", C::defaultColor(), C::defaultColor(), CharacterStyle::italic},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(10, 3));
        terminal.feed(c.input);
        EXPECT_EQ(terminal.curAttr.fg, c.fg) << "input: " << c.input;
        EXPECT_EQ(terminal.curAttr.bg, c.bg) << "input: " << c.input;
        EXPECT_EQ(terminal.curAttr.style.rawValue, c.style) << "input: " << c.input;
    }
    Terminal terminal(nullptr, smallOptions(10, 3));
    // The underline has a colour of its own; setting it must leave the foreground alone.
    terminal.feed("\x1b[58;2;1;2;3m");
    EXPECT_EQ(terminal.curAttr.underlineColor, C::trueColor(1, 2, 3));
    EXPECT_EQ(terminal.curAttr.fg, C::defaultColor());
    // With a colon, the 3 is a style of the underline; as a separate parameter it would mean
    // italic.
    terminal.feed("\x1b[4:3m");
    EXPECT_EQ(terminal.curAttr.underlineStyle, UnderlineStyle::curly);
    terminal.feed("\x1b[4:0m");
    EXPECT_EQ(terminal.curAttr.underlineStyle, UnderlineStyle::none);
    // Overline sits beside the style bits and the underline, and leaves them alone.
    terminal.feed("\x1b[4:5;9;53m");
    EXPECT_TRUE(terminal.curAttr.overline);
    EXPECT_EQ(terminal.curAttr.underlineStyle, UnderlineStyle::dashed);
    terminal.feed("\x1b[55m");
    EXPECT_FALSE(terminal.curAttr.overline);
    EXPECT_EQ(terminal.curAttr.underlineStyle, UnderlineStyle::dashed);
    EXPECT_TRUE(terminal.curAttr.style.contains(CharacterStyle::crossedOut));
    terminal.feed("\x1b[53m\x1b[0m");
    EXPECT_FALSE(terminal.curAttr.overline);
}

// A colour or cursor sequence whole in its chunk is read on a shorter road than one cut by chunk
// boundaries; both must leave the same attribute, cursor and screen, whatever the parameters.
TEST(TerminalTest, ColourAndCursorSequencesActAlikeWholeOrSplit) {
    // Besides well-formed sequences the list holds near misses: 28 and 68 in place of 38, an
    // unknown colour type, missing, surplus and empty parameters, and numbers with four digits. A
    // short road that accepts one of them wrongly would show up as a difference between the two
    // terminals.
    const std::vector<std::string> sequences{
        "\x1b[38;2;300;0;128m",
        "\x1b[48;5;17m",
        "\x1b[58;2;1;2;3m",
        "\x1b[38;5;999m",
        "\x1b[48;2;;;m",
        "\x1b[38;2;1;2m",
        "\x1b[38;2;1;2;3;1m",
        "\x1b[38;5;1;2m",
        "\x1b[28;2;1;2;3m",
        "\x1b[68;5;1m",
        "\x1b[38;3;1m",
        "\x1b[38;2;1000;2;3m",
        "\x1b[38;2;1;1000;3m",
        "\x1b[38;2;1;2;1000m",
        "\x1b[38;2;12;255;7m",
        "\x1b[38:2:1:2:3m",
        "\x1b[H",
        "\x1b[2H",
        "\x1b[2;7H",
        "\x1b[;7H",
        "\x1b[0;0H",
        "\x1b[999;999H",
        "\x1b[2;3;4H",
        "\x1b[1000;2H",
        "\x1b[2;1000H",
        "\x1b[12;345H",
        "\x1b[2;4r\x1b[?6h\x1b[2;3H",
    };
    const auto cursor = [](Terminal& t) { return std::pair{t.buffer().x(), t.buffer().y()}; };
    for (const std::string& sequence : sequences) {
        // Text after the sequence leaves room for the one-pass readers' word-sized loads.
        const std::string input = "ab\x1b[1;4H" + sequence + "cdefghijklmnopqr";
        Terminal whole(nullptr, smallOptions(10, 5));
        whole.feed(input);
        Terminal split(nullptr, smallOptions(10, 5));
        // One byte at a time means that no sequence is ever whole in its chunk, which keeps this
        // terminal on the general parser.
        for (const char byte : input) {
            split.feed(std::string(1, byte));
        }
        EXPECT_EQ(whole.curAttr, split.curAttr) << sequence;
        EXPECT_EQ(cursor(whole), cursor(split)) << sequence;
        EXPECT_EQ(screen(whole), screen(split)) << sequence;
    }
}

TEST(TerminalTest, SmallEncodersAndParsers) {
    // Up to 126 one byte is enough; from 127 two bytes are used, built like two-byte UTF-8. For
    // 2046, or 0x7FE, the upper five bits give C0 + 1F = DF and the lower six 80 + 3E = BE.
    // Exactly 2047 yields a single zero byte, and larger values are cut to 2047 and encoded as DF
    // BF.
    const std::vector<std::pair<int, std::vector<uint8_t>>> mouse{
        {32, {0x20}},         {126, {0x7E}},  {127, {0xC1, 0xBF}},
        {2046, {0xDF, 0xBE}}, {2047, {0x00}}, {3000, {0xDF, 0xBF}},
    };
    for (const auto& [value, bytes] : mouse) {
        std::vector<uint8_t> out;
        Terminal::encodeMouseUtf(out, value);
        EXPECT_EQ(out, bytes) << value;
    }

    // The address is what follows the first semicolon, later semicolons included. Without a
    // semicolon there is no payload.
    EXPECT_EQ(Terminal::parseHyperlinkPayload(";http://x"), "http://x");
    EXPECT_EQ(Terminal::parseHyperlinkPayload("id=1;a;b"), "a;b");
    EXPECT_EQ(Terminal::parseHyperlinkPayload("none"), std::nullopt);

    // Passes a view of the string's own bytes; the string outlives the call, so nothing dangles.
    const auto progress = [](const std::string& text) {
        return Terminal::parseProgressReport(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    using S = ProgressReportState;
    // A missing number counts as 0 for a state that needs one, a negative one is raised to 0, and
    // for the remove and indeterminate states there is no number at all.
    EXPECT_EQ(progress("4;1"), (ProgressReport{S::set, 0}));
    EXPECT_EQ(progress("4;1;150"), (ProgressReport{S::set, 100}));
    EXPECT_EQ(progress("4;3"), (ProgressReport{S::indeterminate, std::nullopt}));
    EXPECT_EQ(progress("4;0;50"), (ProgressReport{S::remove, std::nullopt}));
    EXPECT_EQ(progress("4;2;-5"), (ProgressReport{S::error, 0}));
    // The state must be a single digit from 0 to 4, so 12 is refused and not read as 1. Text where
    // the number belongs makes the whole report invalid.
    for (const std::string bad : {"4;5", "4;12", "4;1;x", "3;1", "4", "4;1;\xc3\xa9"}) {
        EXPECT_EQ(progress(bad), std::nullopt) << bad;
    }

    // Names must match exactly, upper and lower case included.
    EXPECT_EQ(cursorStyleFromString("steadyBar"), CursorStyle::steadyBar);
    EXPECT_EQ(cursorStyleFromString("SteadyBar"), std::nullopt);
    EXPECT_EQ(cursorStyleFromString("bar"), std::nullopt);
}

namespace {

// Asks the C library to build the locale, which fails with a null handle when its data is not
// installed. Only a real handle is freed.
bool localeInstalled(const std::string& name) {
    const locale_t probe = ::newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
    if (probe != locale_t{}) {
        ::freelocale(probe);
    }
    return probe != locale_t{};
}

} // namespace

TEST(TerminalTest, ChildEnvironmentKeepsTheUsersLocaleOrOneThatIsInstalled) {
    {
        // These guards live in a block of their own, so their settings are gone before the second
        // half of the test.
        const ScopedEnvironment lang("LANG", "de_DE.UTF-8");
        const ScopedEnvironment all("LC_ALL", "C.UTF-8");
        const ScopedEnvironment ctype("LC_CTYPE", "C.UTF-8");
        // Looks like a locale variable but is none, so it must not be passed on to the child.
        const ScopedEnvironment misspelt("LC_TYPE", "ignored");
        const std::vector<std::string> environment =
            Terminal::getEnvironmentVariables(std::nullopt, false);
        ASSERT_GE(environment.size(), 2u);
        EXPECT_EQ(environment[0], "TERM=xterm-256color");
        EXPECT_EQ(environment[1], "LANG=de_DE.UTF-8");
        for (const std::string entry : {"LC_ALL=C.UTF-8", "LC_CTYPE=C.UTF-8"}) {
            EXPECT_NE(std::find(environment.begin(), environment.end(), entry), environment.end())
                << entry;
        }
        EXPECT_EQ(std::find(environment.begin(), environment.end(), "LC_TYPE=ignored"),
                  environment.end());
    }
    // With no LANG to pass on, the terminal has to choose a locale itself. The second argument now
    // adds COLORTERM, which moves LANG from index 1 to index 2.
    const ScopedEnvironment lang("LANG", nullptr);
    const std::vector<std::string> environment = Terminal::getEnvironmentVariables("xterm", true);
    ASSERT_GE(environment.size(), 3u);
    EXPECT_EQ(environment[1], "COLORTERM=truecolor");
    ASSERT_EQ(environment[2].rfind("LANG=", 0), 0u);
    const std::string language = environment[2].substr(5);
    EXPECT_TRUE(localeInstalled(language)) << language;
    // The expected value is worked out from what this machine has installed, so the test holds
    // with and without the English locale.
    EXPECT_EQ(language, localeInstalled("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8");
}

TEST(TerminalTest, OutboundEventsCompareByOriginBytesAndGeneration) {
    using O = TerminalOutboundOrigin;
    // The same byte from two sources must not compare equal, or tests could not tell typed input
    // from a reply.
    const TerminalOutboundSegment typed{O::userInput, {'a'}};
    const TerminalOutboundSegment reply{O::emulatorGeneratedReply, {'a'}};
    EXPECT_NE(typed, reply);
    EXPECT_NE((TerminalOutboundEvent{1, {typed}}), (TerminalOutboundEvent{2, {typed}}));
    EXPECT_EQ((TerminalOutboundEvent{1, {typed, reply}}),
              (TerminalOutboundEvent{1, {typed, reply}}));

    // The default forwarding hands each segment's bytes on, in order.
    RecordingDelegate host;
    Terminal terminal(&host);
    // The qualified name skips the recording override and runs the base class version, which calls
    // back once per segment.
    host.TerminalDelegate::send(terminal, TerminalOutboundEvent{3, {typed, reply, typed}});
    EXPECT_EQ(host.sent, (std::vector<std::string>{"a", "a", "a"}));
}

TEST(TerminalTest, OriginModeAndEraseCommands) {
    Terminal terminal(nullptr, smallOptions(20, 10));
    terminal.feed("\x1b[3;6r\x1b[?6h");
    // Row 5 within a region starting at row 2 would be 2 + 4 = 6, which is cut to the region's
    // last row, 5.
    terminal.feed("\x1b[5H");
    EXPECT_EQ(terminal.getCursorLocation(), std::make_pair(0, 5)) << "CUP clamps to the region";
    // Here 2 + 8 = 10 passes the region's end and is cut only at the screen's last row, 9.
    terminal.feed("\x1b[9f");
    EXPECT_EQ(terminal.getCursorLocation(), std::make_pair(0, 9)) << "HVP only to the screen";
    terminal.feed("\x1b[?69h\x1b[11s");
    terminal.feed("\x1b[100G");
    EXPECT_EQ(terminal.getCursorLocation().first, 19);

    // Below the region, insert lines changes and marks nothing.
    Terminal lines(nullptr, smallOptions(20, 10));
    lines.feed("\x1b[1;6r");
    // The x is printed on row 7 and the cursor put back there, two rows below the region's end at
    // row 5, so a line inserted in error would move it.
    lines.feed("\x1b[8;1Hx\x1b[8;1H");
    lines.clearUpdateRange();
    lines.feed("\x1b[L");
    EXPECT_FALSE(lines.getUpdateRange());
    EXPECT_EQ(ScreenSnapshot::rows(lines)[7], "x");

    // Scroll up, scroll down and delete lines open lines in the current background.
    Terminal colours(nullptr, smallOptions(20, 4));
    colours.feed("\x1b[44m\x1b[S");
    EXPECT_EQ((*colours.getLine(3))[0].attribute.bg, Attribute::Color::ansi256(4));
    colours.feed("\x1b[45m\x1b[T");
    EXPECT_EQ((*colours.getLine(0))[0].attribute.bg, Attribute::Color::ansi256(5));
    // The cursor is on the top row, so deleting it moves the rest up and the new line opens at the
    // bottom. A different background for each step shows which command opened the line.
    colours.feed("\x1b[46m\x1b[M");
    EXPECT_EQ((*colours.getLine(3))[0].attribute.bg, Attribute::Color::ansi256(6));
}

TEST(TerminalTest, EraseSavedLinesDropsTheScrollback) {
    TerminalOptions options = smallOptions(10, 4);
    options.scrollback = 100;
    Terminal terminal(nullptr, options);
    // On four rows the first 3 line ends only move the cursor; the other 100 scroll, which fills
    // the scrollback exactly.
    for (int i = 0; i < 103; ++i) {
        terminal.feed(std::to_string(i) + "\r\n");
    }
    const std::string visible = screen(terminal);
    EXPECT_EQ(terminal.buffer().yBase(), 100);
    terminal.feed("\x1b[3J");
    EXPECT_EQ(terminal.buffer().yBase(), 0);
    // Only the four screen rows are left in the ring, with the same text as before.
    EXPECT_EQ(terminal.buffer().lines().count(), 4);
    EXPECT_EQ(screen(terminal), visible);

    Terminal alternate(nullptr, smallOptions(10, 4));
    // On the alternate buffer the same command must leave the screen as it is.
    alternate.activateAltBuffer(std::nullopt);
    alternate.feed("a\x1b[3J");
    EXPECT_EQ(screen(alternate), "a");
}

TEST(TerminalTest, DispatchRoutesEscapeCsiAndOsc) {
    Terminal terminal(nullptr, smallOptions(80, 4));
    // Line drawing is designated first, so that the switch to UTF-8 has something to undo.
    terminal.feed("\x1b(0\x1b%G");
    EXPECT_FALSE(terminal.charset);
    EXPECT_FALSE(terminal.gCharsets[0]);
    EXPECT_EQ(terminal.gLevel, 0);

    // The first sequence turns on four title modes and the second turns 0 and 2 off again, so
    // setting by hex and by UTF-8 are off while querying by hex stays on.
    terminal.feed("\x1b[>0;1;2;3t\x1b[>0;2T");
    EXPECT_FALSE(terminal.xtermTitleSetHex);
    EXPECT_FALSE(terminal.xtermTitleSetUtf);
    EXPECT_TRUE(terminal.xtermTitleQueryHex);
    terminal.feed("\x1b[>2t");
    EXPECT_TRUE(terminal.xtermTitleSetUtf);

    // Five stops of eight columns give 40; the count of 0 below acts as 1 and goes on to 48.
    terminal.feed("\x1b[5I");
    EXPECT_EQ(terminal.getCursorLocation().first, 40);
    terminal.feed("\x1b[0I");
    EXPECT_EQ(terminal.getCursorLocation().first, 48);
    // With the question mark, neither letter saves or restores the cursor, so it stays at home and
    // does not return to 48.
    terminal.feed("\x1b[?s\x1b[H\x1b[?u");
    EXPECT_EQ(terminal.getCursorLocation().first, 0) << "CSI ? s saves nothing";

    std::vector<int64_t> unknownOsc;
    terminal.parser().oscHandlerFallback = [&](int64_t code, auto) { unknownOsc.push_back(code); };
    std::string seen;
    // A registered handler takes the place of the built-in one, which is why the title stays
    // empty. Code 9 reaches the fallback only for plain text; with 4 in front it is a progress
    // report and is handled.
    terminal.registerOscHandler(0, [&](auto data) { seen.assign(data.begin(), data.end()); });
    terminal.feed("\x1b]0;mine\x07\x1b]9;hello\x07\x1b]9;4;1\x07");
    EXPECT_EQ(seen, "mine");
    EXPECT_TRUE(terminal.terminalTitle.empty());
    EXPECT_EQ(unknownOsc, (std::vector<int64_t>{9}));

    std::vector<uint8_t> unknownEsc;
    terminal.parser().escHandlerFallback = [&](auto, uint8_t code) { unknownEsc.push_back(code); };
    // The fallback gets the final byte of the two unknown sequences. The third one is known and
    // selects a character set, so it adds nothing to the list.
    terminal.feed("\x1b(~\x1b,0\x1b(0");
    EXPECT_EQ(unknownEsc, (std::vector<uint8_t>{'~', '0'}));
    EXPECT_TRUE(terminal.charset);
}
