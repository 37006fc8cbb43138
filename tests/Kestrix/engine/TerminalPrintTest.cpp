#include "TerminalTestSupport.h"

#include "Kestrix/buffer/Utf8.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrix;
using namespace kestrix::test;

namespace {

struct ScreenCase {
    std::string input;
    std::string screen;
    int cursorX = -1;
};

void expectScreens(const std::vector<ScreenCase>& cases, int cols, int rows,
                   const TerminalOptions& base = {}) {
    for (const ScreenCase& c : cases) {
        TerminalOptions options = base;
        options.cols = cols;
        options.rows = rows;
        Terminal terminal(nullptr, options);
        terminal.feed(c.input);
        EXPECT_EQ(screen(terminal), c.screen) << "input: " << c.input;
        if (c.cursorX >= 0) {
            EXPECT_EQ(terminal.getCursorLocation().first, c.cursorX) << "input: " << c.input;
        }
    }
}

// Every cell of the screen as its text and width, and the cursor.
std::string printTestCells(Terminal& terminal) {
    std::string out;
    for (int row = 0; row < terminal.rows(); ++row) {
        const BufferLinePtr line = terminal.getLine(row);
        for (const CharData& cell : line->getData()) {
            for (const char32_t c : terminal.getCharacter(cell)) {
                appendUtf8(out, c);
            }
            out += "/" + std::to_string(cell.width) + " ";
        }
        out += "\n";
    }
    const auto [x, y] = terminal.getCursorLocation();
    return out + "cursor " + std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TEST(TerminalPrintTest, DecodesUtf8WithWidthsAndCombiningCharacters) {
    expectScreens(
        {
            {"e\u0301x", "e\u0301x", 2},
            {"\u0301a", "a", 1},
            {"\u2764\ufe0f|", "\u2764\ufe0f|", 3},
            {"A\ufe0f", "A", 1},
            {"\u231a\ufe0e", "\u231a\ufe0e", 1},
            {"\U0001F468\u200d\U0001F469x", "\U0001F468\u200d\U0001F469x", 3},
            {"\U0001F44D\U0001F3FB", "\U0001F44D\U0001F3FB", 2},
            {"\U0001F1FA\U0001F1F8\U0001F1E9", "\U0001F1FA\U0001F1F8\U0001F1E9", 4},
            // A broken sequence is one replacement character; the byte that broke it is read
            // again.
            {"\xc3\x28z", "\ufffd(z", 3},
            {"A\xc3(B", "A\ufffd(B", 4},
            {"\xe4\xb8x\xf0\x9f\x98", "\ufffdx", 2},
            {"\xff", "\xc3\xbf", 1},
            {"\xc2\x85", "", 0},
            {"\u4e2d\u6587", "\u4e2d\u6587", 4},
            {"\x1b(0qx\x1b(Bq", "\u2500\u2502q", 3},
            {"\x1b)0\x0eq\x0fq", "\u2500q", 2},
        },
        20, 3);
}

// Sequences followed by at least four more bytes are decoded whole from one load: every length,
// each way of breaking one, and scalars whose cached codes share a slot.
TEST(TerminalPrintTest, DecodesMixedLengthsWithBytesToSpare) {
    expectScreens(
        {
            {"\u03b1\u4e2d\U0001F600\uac00\u2713abcd", "\u03b1\u4e2d\U0001F600\uac00\u2713abcd",
             12},
            {"\u4e00\U0001F600\u4e00\U0001F600abcd", "\u4e00\U0001F600\u4e00\U0001F600abcd", 12},
            {"\u0400\U0001F400\u0400abcd", "\u0400\U0001F400\u0400abcd", 8},
            {"\u4e2d\xe4\xb8xyzw", "\u4e2d\ufffdxyzw", 7},
            {"\u4e2d\xf0\x9f\x98xyzw", "\u4e2d\ufffdxyzw", 7},
            {"\u4e2d\xf0\x9f(\x98xyzw", "\u4e2d\ufffd(xyzw", 8},
            {"\u4e2d\xe0\x80\x80"
             "abcd",
             "\u4e2d\ufffdabcd", 7},
            {"\u4e2d\xed\xa0\x80"
             "abcd",
             "\u4e2d\ufffd\u00a0abcd", 8},
            {"\u4e2d\xf4\x90\x80\x80"
             "abcd",
             "\u4e2d\ufffdabcd", 7},
            {"\u4e2d\xc3\xa9\xa9"
             "abcd",
             "\u4e2d\u00e9\u00a9abcd", 8},
            {"\u4e2d\xc0\xaf"
             "abcd",
             "\u4e2d\u00c0\u00afabcd", 8},
        },
        20, 3);
}

// Whole runs take the path that stores cells as they are decoded; fed a byte at a time, every
// character takes the per-character path instead. Both leave the same cells: every length,
// characters on halves of wide ones and across the right edge, broken and overlong sequences,
// surrogates, scalars past the last, regional indicators, marks and joiners.
TEST(TerminalPrintTest, RunsStoreWhatCharacterByCharacterPrintingStores) {
    const std::vector<std::string> pieces = {
        "a", "\u03b1", "\u4e2d", "\uac00", "\U0001F600", "\u2713", "\U00020000", "\U0010FFFF",
        "\U0001F1E6", "\U0001F1FF", "\u0301", "\u200d", "\ufe0f", "\U0001F3FB", "\u0080",
        "\u07ff", "\u0800", "\uffff", "\U00010000", "\xed\xa0\x80", "\xe0\x9f\xbf",
        "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xc1\xbf", "\xe4\xb8", "\xff", "\x7f",
        "\x1b[2;7H", "\x1b[1;1H", "\r\n", "\x1b[2b"};
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        std::string input;
        for (int i = 0; i < 120; ++i) {
            input += pieces[random() % pieces.size()];
        }
        Terminal whole(nullptr, smallOptions(11, 4));
        whole.feed(input);
        Terminal bytewise(nullptr, smallOptions(11, 4));
        for (const char byte : input) {
            bytewise.feed(std::string(1, byte));
        }
        EXPECT_EQ(printTestCells(whole), printTestCells(bytewise)) << "round " << round;
    }
}

TEST(TerminalPrintTest, BrokenSequenceAcrossRunsKeepsTheBreakingByte) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    terminal.feed("A\xe4");
    terminal.feed("\xb8");
    terminal.feed("(B");
    EXPECT_EQ(screen(terminal), "A\ufffd(B");
}

TEST(TerminalPrintTest, PendingWrapAndWideCharacterFaults) {
    const std::string row(80, 'K');
    expectScreens(
        {
            // ICH at the pending-wrap position leaves the row alone.
            {row + "\x1b[@Z", row + "|Z", 1},
            // CUU and CUD leave the pending-wrap position for the last column.
            {"\r\n" + std::string(80, 'Q') + "\x1b[AX",
             std::string(79, ' ') + "X|" + std::string(80, 'Q'), 80},
            {row + "\x1b[BZ", row + "|" + std::string(79, ' ') + "Z", 80},
            // REP after a wide character repeats the character.
            {"\u4e2d\x1b[3b|", "\u4e2d\u4e2d\u4e2d\u4e2d|", 9},
        },
        80, 3);
}

TEST(TerminalPrintTest, CombiningMarkJoinsTheCellLeftOfTheCursor) {
    const std::string row(20, 'K');
    expectScreens(
        {
            // Not the last cell stored: after a move the mark belongs where the cursor is.
            {"abc\x1b[2;5H\u0301", "abc", 4},
            {"abc\x1b[2D\u0301", "a\u0301bc", 1},
            {"abc\r\u0301", "abc", 0},
            {"\u4e2d\u4e2d\x1b[2D\u0301", "\u4e2d\u0301\u4e2d", 2},
            // Under a pending wrap the mark joins the last column and the wrap stays pending.
            {row + "\u0301Z", std::string(19, 'K') + "K\u0301|Z", 1},
            {std::string(18, 'K') + "\u4e2d\u0301Z", std::string(18, 'K') + "\u4e2d\u0301|Z", 1},
        },
        20, 3);
}

// ESC - A, ESC . A and ESC / A designate the upper half of ISO Latin-1 into G1, G2 and G3; the
// 94-character "A" is the UK set, and a 96-character final byte with no set designates nothing.
TEST(TerminalPrintTest, NinetySixCharacterDesignationsSelectLatin1) {
    expectScreens(
        {
            {"\x1b-A\x0e#Ab~ \x0f#A", "\u00a3\u00c1\u00e2\u00fe #A", 7},
            {"\x1b.A\x1bnAa\x0f"
             "A",
             "\u00c1\u00e1A", 3},
            {"\x1b/A\x1boA\x0f"
             "A",
             "\u00c1A", 2},
            {"\x1b)A\x0e#A", "\u00a3A", 2},
            {"\x1b)0\x1b-B\x0eq", "\u2500", 1},
        },
        20, 3);
}

// DEL does nothing in ground on every print path: the ASCII fast path, the decoding path and a
// character set.
TEST(TerminalPrintTest, DeleteIsNoCharacter) {
    const std::string row(20, 'K');
    expectScreens(
        {
            {"A\x7f"
             "B",
             "AB", 2},
            {"abcdefghi\x7fjklmnopq\x7f", "abcdefghijklmnopq", 17},
            {"\x7f\x7f", "", 0},
            // A tilde after a stray 0xFF looks like DEL to the eight-byte scan: it still prints.
            {"abc\xff~defghijk", "abc\u00ff~defghijk", 13},
            {"\x1b(0a\x7f"
             "a",
             "\u2592\u2592", 2},
            {"a\x7f\u00e9", "a\u00e9", 2},
            {"\x1b[4hab\rX\x7fY", "XYab", 2},
            // The wrap stays pending across it.
            {row + "\x7fZ", row + "|Z", 1},
        },
        20, 3);
}

// HT and CHT alike leave a pending wrap pending: the next character starts the next row.
TEST(TerminalPrintTest, TabAtThePendingWrapKeepsTheWrapPending) {
    const std::string row(20, 'K');
    expectScreens(
        {
            {row + "\tZ", row + "|Z", 1},
            {row + "\x1b[IZ", row + "|Z", 1},
            {row + "\x1b[3IZ", row + "|Z", 1},
            {"\x1b[1;18H\x1b[IZ", std::string(19, ' ') + "Z", 20},
        },
        20, 3);
}

// A double-width or double-height row shows half the columns: tabs, moves and printing end at
// column cols / 2 - 1.
TEST(TerminalPrintTest, DoubleWidthRowsEndHalfWay) {
    const std::string blank39(39, ' ');
    const std::string a40(40, 'a');
    expectScreens(
        {
            {"\x1b#6\x1b[1;80HX", blank39 + "X", 40},
            {"\x1b#3\x1b[99CX", blank39 + "X", 40},
            {"\x1b#4\t\t\t\t\t\tX", blank39 + "X", 40},
            {"\x1b#6\x1b[70GX\x1b[70`Y\r\x1b[70aZ", blank39 + "Z", 40},
            {"\x1b[1;70H\x1b#6X", blank39 + "X", 40},
            {"\x1b[2;1H\x1b#6\x1b[1;70H\x1b[BX", "|" + blank39 + "X", 40},
            // Printing wraps after the last column shown, on the fast path and the decoding one.
            {"\x1b#6" + a40 + "bcd", a40 + "|bcd", 3},
            {"\x1b#6" + std::string(39, 'a') + "\u00e9b", std::string(39, 'a') + "\u00e9|b", 1},
            {"\x1b[2;1H\x1b#6\x1b[1;77H" + std::string(50, 'b'),
             std::string(76, ' ') + "bbbb|" + std::string(40, 'b') + "|bbbbbb", 6},
            // A row of normal width keeps all of them.
            {"\x1b#6\r\n\x1b[2;80HX", "|" + std::string(79, ' ') + "X", 80},
        },
        80, 3);
}

TEST(TerminalPrintTest, CellsCarryTheWidthTheyShowWith) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    terminal.feed("\u2764\ufe0f\u4e2dA");
    EXPECT_EQ(terminal.getCharData(0, 0)->width, 2);
    EXPECT_EQ(terminal.getCharData(1, 0)->width, 0);
    EXPECT_EQ(terminal.getCharData(2, 0)->width, 2);
    EXPECT_EQ(terminal.getCharData(4, 0)->width, 1);
}

TEST(TerminalPrintTest, ClusterStopsGrowingAtItsCap) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    std::string marks;
    for (size_t i = 0; i < Terminal::maxClusterLength + 5; ++i) {
        marks += "\u0301";
    }
    terminal.feed("e" + marks + "x");
    const std::optional<std::u32string> cluster = terminal.getCharacter(0, 0);
    ASSERT_TRUE(cluster);
    EXPECT_EQ(cluster->size(), Terminal::maxClusterLength);
    EXPECT_EQ(terminal.getCharacter(1, 0), U"x");
}

TEST(TerminalPrintTest, OneNonAsciiCharacterAnywhereInARunIsDecoded) {
    // The plain-text check reads runs eight bytes at a time, the last piece ending wherever a
    // control function follows; every length and position must still see the one UTF-8
    // character.
    for (size_t length = 1; length <= 18; ++length) {
        for (size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text.replace(at, 1, "\u00e9");
            const int end = static_cast<int>(length);
            expectScreens({{text, text, end}, {text + "\x1b[m", text, end}, {text + "\r", text, 0}},
                          40, 2);
        }
    }
}

TEST(TerminalPrintTest, NarrowRegionalIndicatorsTakeOneColumnThenTwoAsAPair) {
    TerminalOptions options;
    options.regionalIndicatorWidth = RegionalIndicatorWidth::narrow;
    expectScreens(
        {{"\U0001F1FA", "\U0001F1FA", 1}, {"\U0001F1FA\U0001F1F8", "\U0001F1FA\U0001F1F8", 2}}, 20,
        3, options);
}

TEST(TerminalPrintTest, UnfinishedSequenceWaitsForTheNextRunButNotAcrossAnEscape) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    terminal.feed(std::string_view("a\xe4\xb8"));
    EXPECT_EQ(screen(terminal), "a");
    terminal.feed(std::string_view("\xad"
                                   "b"));
    EXPECT_EQ(screen(terminal), "a\u4e2d"
                                "b");

    Terminal interrupted(nullptr, smallOptions(20, 3));
    interrupted.feed(std::string_view("a\xe4\xb8\x1b[m\xad"
                                      "b"));
    // The lost lead bytes leave a stray continuation byte, printed as Latin-1.
    EXPECT_EQ(screen(interrupted), "a\u00ad"
                                   "b");
}

TEST(TerminalPrintTest, WrapsAtTheRightEdgeOnlyWhenTheNextCharacterArrives) {
    Terminal terminal(nullptr, smallOptions(4, 3));
    terminal.feed("abcd");
    EXPECT_EQ(terminal.getCursorLocation(), std::make_pair(4, 0));
    terminal.feed("e");
    EXPECT_EQ(screen(terminal), "abcd|e");
    EXPECT_TRUE(terminal.getLine(1)->isWrapped);

    Terminal feedInstead(nullptr, smallOptions(4, 3));
    feedInstead.feed("abcd\n");
    EXPECT_EQ(feedInstead.getCursorLocation(), std::make_pair(3, 1));

    Terminal wide(nullptr, smallOptions(4, 3));
    wide.feed("abc\u4e2d");
    EXPECT_EQ(screen(wide), "abc|\u4e2d");

    // Auto-wrap off: narrow characters overwrite the last column, wide ones are dropped.
    Terminal noWrap(nullptr, smallOptions(4, 3));
    noWrap.feed("\x1b[?7l");
    noWrap.feed("abcdefg\u4e2d");
    EXPECT_EQ(screen(noWrap), "abcg");
}

TEST(TerminalPrintTest, InsertModeShiftsTheRestOfTheRow) {
    Terminal terminal(nullptr, smallOptions(6, 2));
    terminal.feed("abcdef\r");
    terminal.feed("\x1b[4h");
    terminal.feed("XY");
    EXPECT_EQ(screen(terminal), "XYabcd");
}

TEST(TerminalPrintTest, InterningIsBoundedAndFallsBackToTheBaseCharacter) {
    Terminal terminal(nullptr, smallOptions(80, 3));
    // Distinct clusters: a letter with two different combining marks each.
    int made = 0;
    for (char32_t first = 0x300; first < 0x36F && made <= int(Terminal::maxInternedCharacters);
         ++first) {
        for (char32_t second = 0x300; second < 0x36F; ++second) {
            for (char32_t base = 'a'; base <= 'z'; ++base) {
                const char32_t cluster[3] = {base, first, second};
                terminal.code(std::u32string_view(cluster, 3));
                ++made;
            }
        }
    }
    ASSERT_GT(made, int(Terminal::maxInternedCharacters));
    const char32_t fresh[2] = {U'\U0001F600', U'\U0001F3FB'};
    EXPECT_EQ(terminal.code(std::u32string_view(fresh, 2)), 0x1F600);
    EXPECT_EQ(terminal.character(0x1F600), U"\U0001F600");
}

TEST(TerminalPrintTest, CodesMapBackToCharacters) {
    Terminal terminal(nullptr);
    EXPECT_EQ(terminal.code(U"\r\n"), 10);
    EXPECT_EQ(terminal.code(U"A"), 0x41);
    const int32_t emoji = terminal.code(U"\U0001F600");
    EXPECT_GE(emoji, Terminal::firstInternedCode);
    EXPECT_EQ(terminal.code(U"\U0001F600"), emoji);
    EXPECT_EQ(terminal.character(emoji), U"\U0001F600");
    EXPECT_EQ(terminal.character(0xD800), U" ");
    EXPECT_EQ(terminal.character(0x7FFFFFFF), U" ");
}
