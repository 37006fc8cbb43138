/*
 * Checks how a terminal's buffer is read back as text: selected ranges, single lines, whole dumps
 * in a named encoding, and UTF-16 dumps. Each test builds its own small terminals without a host,
 * feeds them text and escape sequences, and compares the result with literals or with another
 * reader. The readers back each other up: the UTF-8 dump is the reference for the plain UTF-16
 * dump, which in turn is the reference for the one that reuses rows of a previous text.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unicode/unistr.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// Positions are {column, row} from zero and the end column is exclusive: {1, 0} to {4, 0} of
// "abcdef" is "bcd". The name is printed when a case fails.
struct TextCase {
    const char* name;
    std::string input;
    Position start;
    Position end;
    std::string text;
};

std::string bytesOf(const std::vector<uint8_t>& data) {
    return {data.begin(), data.end()};
}

// Builds the expected UTF-16 through ICU, independently of the terminal's own writer. The explicit
// lengths keep the null units that stand for unwritten cells.
std::u16string utf16OfUtf8(const std::vector<uint8_t>& data) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data.data()), int32_t(data.size())));
    return {reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length())};
}

} // namespace

TEST(TerminalTextTest, GetTextJoinsRowsAsTheUserSawThem) {
    // On five columns "abcdefgh" fills row 3 with "abcde" and continues on row 4 with "fgh", with
    // no break in the result. ESC[C moves the cursor without writing, which leaves the unwritten
    // cells. Positions in reverse order are swapped, so {1, 1} to {1, 0} reads "b" from row 0 and
    // "c" from row 1.
    const std::vector<TextCase> cases = {
        {"empty row between text stays", "ab\r\n\r\ncd", {0, 0}, {2, 2}, "ab\n\ncd"},
        {"trailing empty row and its break go", "ab\r\n", {0, 0}, {5, 1}, "ab"},
        {"trailing empty rows after text go", "ab\r\n\r\n\r\n", {0, 0}, {5, 3}, "ab"},
        {"soft wrap joins without a break", "\r\n\r\n\r\nabcdefgh", {0, 3}, {3, 4}, "abcdefgh"},
        {"wide character and its second column", "\xe4\xb8\x96x", {0, 0}, {10, 0}, "\xe4\xb8\x96x"},
        {"unwritten cell inside a line is a space", "a\x1b[Cb", {0, 0}, {10, 0}, "a b"},
        {"trailing spaces written stay", "ab  ", {0, 0}, {10, 0}, "ab  "},
        {"trailing unwritten cells do not", "ab\x1b[5C", {0, 0}, {10, 0}, "ab"},
        {"same row, column range", "abcdef", {1, 0}, {4, 0}, "bcd"},
        {"equal positions", "abcdef", {2, 0}, {2, 0}, ""},
        {"reverse order", "ab\r\ncd", {1, 1}, {1, 0}, "b\nc"},
        {"end beyond the last line", "ab\r\n\r\n\r\n\r\ncd", {0, 0}, {4, 99}, "ab\n\n\n\ncd"},
        {"start beyond the last line", "ab", {0, 99}, {4, 120}, ""},
    };
    for (const TextCase& c : cases) {
        Terminal terminal(nullptr, smallOptions(5, 5));
        terminal.feed(c.input);
        EXPECT_EQ(terminal.getText(c.start, c.end), c.text) << c.name;
    }
}

TEST(TerminalTextTest, SelectedLinesKeepWhereEachFragmentCameFrom) {
    Terminal terminal(nullptr, smallOptions(5, 5));
    terminal.feed("ab\r\n\r\ncd");
    const std::vector<Line> lines = terminal._getSelectedLines({0, 0}, {2, 2}, terminal.buffer());
    // An assertion that stops the test, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3U);
    // A fragment holds its text, row, column and length. The line break is a fragment of its own
    // with column -1, as it belongs to no cell.
    EXPECT_EQ(lines[0].fragments, (std::vector<LineFragment>{{"ab", 0, 0, 2}, {"\n", 0, -1, 1}}));
    // An empty row still gets an empty fragment, so its position isn't lost.
    EXPECT_EQ(lines[1].fragments, (std::vector<LineFragment>{{"", 1, 0, 0}, {"\n", 1, -1, 1}}));
    EXPECT_EQ(lines[2].fragments, (std::vector<LineFragment>{{"cd", 2, 0, 2}}));
    // Two characters plus one for the break.
    EXPECT_EQ(lines[0].length, 3);
}

TEST(TerminalTextTest, TranslateLineSkipsWideSecondColumnsAndTrims) {
    Terminal terminal(nullptr, smallOptions(10, 2));
    // The wide character takes columns 0 and 1, x is in 2, column 3 stays unwritten and y is in 4.
    terminal.feed("\xe4\xb8\x96x\x1b[Cy");
    Buffer& buffer = terminal.buffer();
    EXPECT_EQ(terminal.translateBufferLineToString(buffer, 0, 0, -1), "\xe4\xb8\x96x y");
    // Starting on the second column of the wide character yields nothing for it. An end of -1
    // reads to the end of the line, without the unwritten cells there.
    EXPECT_EQ(terminal.translateBufferLineToString(buffer, 0, 1, -1), "x y");
    EXPECT_EQ(terminal.translateBufferLineToString(buffer, 0, 0, 3), "\xe4\xb8\x96x");
    // A start past the end gives an empty string; unlike in getText, the two aren't swapped.
    EXPECT_EQ(terminal.translateBufferLineToString(buffer, 0, 4, 2), "");
}

TEST(TerminalTextTest, BufferAsDataKeepsRawCellsAndDropsLinesTheEncodingCannotHold) {
    Terminal terminal(nullptr, smallOptions(10, 3));
    terminal.feed("\xe4\xb8\x96x\r\na\x1b[Cb\r\ncaf\xc3\xa9");
    // Here the second column of a wide character and an unwritten gap both come out as a null
    // byte. The expected strings need an explicit length, or they would end at the first null.
    EXPECT_EQ(bytesOf(terminal.getBufferAsData(Terminal::BufferKind::active, "UTF-8")),
              std::string("\xe4\xb8\x96\0x\na\0b\ncaf\xc3\xa9\n", 16));
    // A line with a character outside the encoding is dropped whole, with its line feed: ASCII
    // keeps only the second line, while ISO-8859-1 can also hold the é of the third.
    EXPECT_EQ(bytesOf(terminal.getBufferAsData(Terminal::BufferKind::normal, "US-ASCII")),
              std::string("a\0b\n", 4));
    EXPECT_EQ(bytesOf(terminal.getBufferAsData(Terminal::BufferKind::active, "ISO-8859-1")),
              std::string("a\0b\ncaf\xe9\n", 9));
    EXPECT_TRUE(terminal.getBufferAsData(Terminal::BufferKind::active, "no-such-encoding").empty());

    terminal.activateAltBuffer(std::nullopt);
    // ESC[H moves to the top left first, so the x doesn't depend on where the cursor stood. The
    // two empty rows still give a line feed each.
    terminal.feed("\x1b[Hx");
    EXPECT_EQ(bytesOf(terminal.getBufferAsData(Terminal::BufferKind::alt, "UTF-8")), "x\n\n\n");
    EXPECT_EQ(terminal.getBufferAsData(Terminal::BufferKind::active, "UTF-8"),
              terminal.getBufferAsData(Terminal::BufferKind::alt, "UTF-8"));
}

TEST(TerminalTextTest, BufferAsUtf16MatchesTheUtf8DumpCellForCell) {
    Terminal terminal(nullptr, smallOptions(8, 4));
    // Wide, astral wide and combining (both kept as cluster codes), an unwritten gap, a soft wrap.
    terminal.feed("\xe4\xb8\x96x\xf0\x9f\x98\x80!\r\n"
                  "e\xcc\x81 ab\x1b[Cc\r\n"
                  "0123456789");
    const std::u16string text = terminal.getBufferAsUtf16(Terminal::BufferKind::active);
    EXPECT_EQ(text, utf16OfUtf8(terminal.getBufferAsData(Terminal::BufferKind::active, "UTF-8")));
    // Cells with cluster codes, the emoji and the combined é, are written as a space. The soft
    // wrap gets a line feed here, unlike in getText. The rows take 7 + 7 + 9 + 3 = 26 units.
    EXPECT_EQ(text, std::u16string(u"\u4E16\0x \0!\n  ab\0c\n01234567\n89\n", 26));
    // Written into storage of our own: sized once to the bound (every cell and a line feed per
    // line), once to the text.
    std::vector<std::size_t> sizes;
    const auto written = [&sizes](const Terminal& source) {
        std::u16string out;
        sizes.clear();
        // The callback may run twice, so it must return storage for the latest length; data() is
        // taken after resize because resizing can move the string.
        source.writeBufferAsUtf16(Terminal::BufferKind::active, [&](std::size_t length) {
            sizes.push_back(length);
            out.resize(length);
            return out.data();
        });
        return out;
    };
    EXPECT_EQ(written(terminal), text);
    // The bound is 4 rows of 8 cells plus a line feed, 4 * 9 = 36.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{36, 26}));

    // Scalars past U+FFFF in cells of their own (the printer keeps them as cluster codes) take
    // two units each, past the bound: the cells are written again at the text's length.
    Terminal astral(nullptr, smallOptions(2, 2));
    CharData scalar;
    scalar.code = 0x10000;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            astral.buffer().lines()[row]->set(col, scalar);
    const std::u16string astralText = written(astral);
    EXPECT_EQ(astralText, std::u16string(u"\U00010000\U00010000\n\U00010000\U00010000\n"));
    // The bound is 2 * (2 + 1) = 6, but two units per scalar make 2 * (4 + 1) = 10.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 10}));
    EXPECT_EQ(astralText, astral.getBufferAsUtf16(Terminal::BufferKind::active));

    terminal.activateAltBuffer(std::nullopt);
    terminal.feed("\x1b[Hq");
    EXPECT_EQ(terminal.getBufferAsUtf16(Terminal::BufferKind::alt), u"q\n\n\n\n");
    // The normal buffer can still be read while the alternate one is active.
    EXPECT_EQ(terminal.getBufferAsUtf16(Terminal::BufferKind::normal),
              utf16OfUtf8(terminal.getBufferAsData(Terminal::BufferKind::normal, "UTF-8")));
}

// A text written with the rows of the one before: each change leaves the same text as a fresh
// read, and an unchanged row comes from the previous text rather than from its cells.
TEST(TerminalTextTest, BufferTextReadsOnlyTheRowsThatChanged) {
    struct Change {
        const char* name;
        std::function<void(Terminal&)> apply;
    };
    // The changes build on each other in one terminal, so their order matters. The erase leaves
    // the cursor on the third screen row, so "new 1" overwrites the last row and the next three
    // lines scroll.
    const std::vector<Change> changes = {
        {"nothing", [](Terminal&) {}},
        {"a screen row rewritten", [](Terminal& t) { t.feed("\x1b[2;3HXY"); }},
        {"a row erased", [](Terminal& t) { t.feed("\x1b[3;1H\x1b[2K"); }},
        {"scrolled past the scrollback's end",
         [](Terminal& t) { t.feed("\r\nnew 1\r\nnew 2\r\nnew 3\r\nnew 4"); }},
        {"an astral scalar in a changed row",
         [](Terminal& t) { t.feed("\x1b[1;1H\xf0\x9f\x98\x80"); }},
        {"narrower, the lines reflowed", [](Terminal& t) { t.resize(5, 4); }},
        {"scrollback cleared", [](Terminal& t) { t.feed("\x1b[3J"); }},
        {"the alternate screen", [](Terminal& t) { t.feed("\x1b[?1049hup here"); }},
    };
    TerminalOptions options = smallOptions(8, 4);
    // Three scrollback lines and four screen rows are exactly filled by the seven lines fed below,
    // so later scrolling pushes out the oldest.
    options.scrollback = 3;
    Terminal terminal(nullptr, options);
    terminal.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven");
    // rows and previous describe the same earlier text and must be carried forward together.
    BufferTextRows rows;
    std::u16string previous;
    const auto next = [&] {
        std::u16string out;
        terminal.writeBufferAsUtf16(Terminal::BufferKind::active, rows, previous,
                                    [&out](std::size_t length) {
                                        out.resize(length);
                                        return out.data();
                                    });
        // Updated only after the write, which still reads previous while it fills out.
        previous = out;
        return out;
    };
    // The first call has no earlier text to reuse and sets up both for the loop.
    next();
    for (const Change& change : changes) {
        change.apply(terminal);
        EXPECT_EQ(next(), terminal.getBufferAsUtf16(Terminal::BufferKind::active)) << change.name;
    }

    // A previous text of the right length whose rows were altered shows through in the rows
    // that did not change, and only in them.
    std::replace(previous.begin(), previous.end(), u'e', u'E');
    // Rewrites the first row only. Its lowercase e proves that this row was read from the cells.
    terminal.feed("\x1b[1;1H\x1b[2Kthe");
    const std::u16string fresh = terminal.getBufferAsUtf16(Terminal::BufferKind::active);
    const std::u16string copied = next();
    EXPECT_EQ(copied.substr(0, 4), u"the\n");
    // Swapping e for E kept the length, so the other rows are copied with the alteration.
    std::u16string altered = fresh.substr(4);
    std::replace(altered.begin(), altered.end(), u'e', u'E');
    EXPECT_EQ(copied.substr(4), altered);
    // A previous text of another length is not the rows' own: everything is read again.
    previous.clear();
    // The capital letters are gone, which shows that no row was taken from the earlier text.
    EXPECT_EQ(next(), fresh);
}
