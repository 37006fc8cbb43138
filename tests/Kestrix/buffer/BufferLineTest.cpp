#include "Kestrix/buffer/BufferLine.h"

#include "Kestrix/buffer/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrix {
namespace {

using test::cell;
using test::lineOf;
using test::textOf;

TEST(BufferLineTest, GenerationAdvancesPerEdit) {
    BufferLine line(5);
    EXPECT_EQ(line.generation, 0u);
    line.set(0, cell(U'a'));
    EXPECT_EQ(line.generation, 1u);
    line.clear(Attribute{});
    EXPECT_EQ(line.generation, 3u);
    line.resize(5, CharData::Null);
    EXPECT_EQ(line.generation, 3u);
    line.resize(7, cell(U'x'));
    EXPECT_EQ(line.generation, 4u);
    line.copyFrom(*lineOf(U"ab"));
    EXPECT_EQ(line.generation, 6u);
}

TEST(BufferLineTest, NewRowIsFilledAndCopiesAreDeep) {
    const BufferLine blank(3);
    EXPECT_EQ(blank.dataSize(), 3);
    EXPECT_EQ(blank[2], CharData::Null);
    EXPECT_EQ(blank.fillCharacter(), CharData::Null);

    auto source = lineOf(U"abc");
    source->isWrapped = true;
    source->renderMode = BufferLine::RenderLineMode::doubleWidth;
    source->attach(std::make_shared<test::FakeImage>());
    const BufferLinePtr copy = BufferLine::copyOf(*source);
    source->set(0, cell(U'z'));
    EXPECT_EQ(textOf(*copy), U"abc");
    EXPECT_TRUE(copy->isWrapped);
    EXPECT_EQ(copy->renderMode, BufferLine::RenderLineMode::doubleWidth);
    ASSERT_TRUE(copy->images.has_value());
    EXPECT_EQ(copy->images->front(), source->images->front());
    EXPECT_EQ(copy->generation, 0u);
}

TEST(BufferLineTest, OutOfRangeIndexUsesTheLastCell) {
    auto line = lineOf(U"abc");
    EXPECT_EQ(line->getWidth(10), 1);
    EXPECT_EQ((*line)[3].code, U'c');
    testing::internal::CaptureStdout();
    line->set(3, cell(U'z'));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "BufferLine: You passed an index out of range, adjusting to prevent crash, but you "
              "should debug\n");
    EXPECT_EQ(textOf(*line), U"abz");
    EXPECT_EQ(line->generation, 1u);
}

TEST(BufferLineTest, SetAsciiWritesPlainCellsInOneStep) {
    auto line = lineOf(U"abcdef");
    CharData wide = cell(U'\u4E2D', 2);
    wide.setPayload(TinyAtom{7});
    line->set(1, wide);
    line->generation = 0;
    Attribute bold;
    bold.style = CharacterStyle(CharacterStyle::bold);
    const std::uint8_t run[] = {'x', 'y'};
    line->setAscii(1, run, bold);
    EXPECT_EQ(textOf(*line), U"axydef");
    EXPECT_EQ((*line)[1], (CharData{'x', 1, {}, bold}));
    EXPECT_EQ(line->generation, 1u);

    // Bytes past the row are clamped like single writes: the last one lands in the last cell.
    const std::uint8_t tail[] = {'p', 'q', 'r'};
    testing::internal::CaptureStdout();
    line->setAscii(4, tail, bold);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(textOf(*line), U"axydpr");
}

// A run stops before the first cell that would end past the last column: the count and the
// column say where, and a run whose first cell does not fit writes nothing.
TEST(BufferLineTest, CellRunStopsBeforeACellThatDoesNotFit) {
    auto line = lineOf(U"abcdef");
    line->generation = 0;
    const std::int32_t codes[] = {0x4E2D, 'x', 0x4E2D};
    const std::int8_t widths[] = {2, 1, 2};
    int col = 1;
    EXPECT_EQ(line->setCellRun(col, 4, codes, widths, Attribute{}), 2);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(line->getWidth(1), 2);
    EXPECT_EQ(line->getWidth(2), 0);
    EXPECT_EQ((*line)[3].code, 'x');
    EXPECT_EQ(line->generation, 1u);

    col = 4;
    EXPECT_EQ(
        line->setCellRun(col, 4, std::span(codes).last(1), std::span(widths).last(1), Attribute{}),
        0);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(line->generation, 1u);

    col = 5;
    EXPECT_EQ(line->setCellRun(col, 5, std::span(codes).subspan(1, 1),
                               std::span(widths).subspan(1, 1), Attribute{}),
              1);
    EXPECT_EQ(col, 6);
}

TEST(BufferLineTest, ResizeKeepsCellsAndFillsTheTail) {
    auto line = lineOf(U"abc");
    line->resize(5, cell(U'-'));
    EXPECT_EQ(textOf(*line), U"abc--");
    line->resize(2, cell(U'-'));
    EXPECT_EQ(textOf(*line), U"ab");
    EXPECT_EQ(line->capacity(), 2);
    line->resize(0, cell(U'-'));
    EXPECT_EQ(line->dataSize(), 0);
}

TEST(BufferLineTest, TrimmedLengthAndContent) {
    BufferLine line(6);
    EXPECT_EQ(line.getTrimmedLength(), 0);
    EXPECT_FALSE(line.hasAnyContent());

    CharData coloured;
    coloured.attribute.bg = Attribute::Color::ansi256(4);
    line.set(5, coloured);
    EXPECT_EQ(line.getTrimmedLength(), 0);
    EXPECT_TRUE(line.hasContent(5));
    EXPECT_TRUE(line.hasAnyContent());

    CharData inverted;
    inverted.attribute = Attribute::empty;
    EXPECT_TRUE(BufferLine(1, inverted).hasContent(0));

    line.set(1, cell(U' '));
    EXPECT_EQ(line.getTrimmedLength(), 2);
    line.set(4, cell(0x4E2D, 2));
    line.set(5, CharData{0, 0, {}, Attribute::empty});
    EXPECT_EQ(line.getTrimmedLength(), 6);
}

TEST(BufferLineTest, TranslateToString) {
    BufferLine empty(3);
    EXPECT_EQ(empty.translateToString(true), U"");
    EXPECT_EQ(empty.translateToString(false), std::u32string(3, U'\0'));

    auto line = lineOf(U"a__b__");
    line->set(1, cell(0x4E2D, 2));
    line->set(2, CharData{0, 0, {}, Attribute::empty});
    line->set(4, CharData{});
    line->set(5, CharData{});
    EXPECT_EQ(line->translateToString(true, 0, -1, true), U"a\u4E2Db");
    EXPECT_EQ(line->translateToString(true, 0, -1, false),
              std::u32string(U"a\u4E2D") + U'\0' + U"b");
    EXPECT_EQ(line->translateToString(false, 2, 4, true), U"b");
    EXPECT_EQ(line->translateToString(true, 5, 5), U"");
    CharData interned;
    interned.code = CharData::simpleRuneLimit + 1;
    line->set(0, interned);
    EXPECT_EQ(line->translateToString(false, 0, 1), U" ");
}

TEST(BufferLineTest, InsertAndDeleteCellsWithinTheMargin) {
    const CharData blank = cell(U'.');
    const struct {
        const char* name;
        bool insert;
        int pos;
        int n;
        int rightMargin;
        std::u32string_view expected;
    } cases[] = {
        {"insert two", true, 1, 2, 7, U"a..bcdef"},
        {"insert stops at margin", true, 1, 2, 4, U"a..bcfgh"},
        {"insert past region clears", true, 2, 9, 4, U"ab...fgh"},
        {"insert wraps pos", true, 6, 1, 4, U"a.bcdfgh"},
        {"delete two", false, 1, 2, 7, U"adefgh.."},
        {"delete within margin", false, 1, 2, 4, U"ade..fgh"},
        {"delete past region clears", false, 3, 5, 4, U"abc..fgh"},
    };
    for (const auto& c : cases) {
        auto line = lineOf(U"abcdefgh");
        if (c.insert) {
            line->insertCells(c.pos, c.n, c.rightMargin, blank);
        } else {
            line->deleteCells(c.pos, c.n, c.rightMargin, blank);
        }
        EXPECT_EQ(textOf(*line), c.expected) << c.name;
    }
}

TEST(BufferLineTest, CopyWithinARowHandlesOverlap) {
    auto right = lineOf(U"abcdef");
    right->copyFrom(*right, 0, 2, 4);
    EXPECT_EQ(textOf(*right), U"ababcd");
    auto left = lineOf(U"abcdef");
    left->copyFrom(*left, 2, 0, 4);
    EXPECT_EQ(textOf(*left), U"cdefef");
}

TEST(BufferLineTest, CopyFromLineKeepsALargerBlock) {
    auto target = lineOf(U"abcdef");
    auto source = lineOf(U"xy");
    source->isWrapped = true;
    target->copyFrom(*source);
    EXPECT_EQ(target->dataSize(), 2);
    EXPECT_EQ(target->capacity(), 6);
    EXPECT_TRUE(target->isWrapped);
    EXPECT_EQ(textOf(*target), U"xy");

    auto small = lineOf(U"a");
    small->copyFrom(*lineOf(U"pqr"));
    EXPECT_EQ(small->capacity(), 3);
    EXPECT_EQ(textOf(*small), U"pqr");
}

TEST(BufferLineTest, FillAndClear) {
    auto line = lineOf(U"abcd");
    line->fill(cell(U'x'), 1, 2);
    EXPECT_EQ(textOf(*line), U"axxd");
    line->replaceCells(2, 10, cell(U'y'));
    EXPECT_EQ(textOf(*line), U"axyy");
    line->attach(std::make_shared<test::FakeImage>());
    Attribute red;
    red.bg = Attribute::Color::ansi256(1);
    line->clear(red);
    EXPECT_FALSE(line->images.has_value());
    EXPECT_EQ((*line)[3], (CharData{0, 1, {}, red}));
}

TEST(BufferLineTest, ClearedRowShowsNoOldCellsWhenItGrowsAgain) {
    auto line = lineOf(U"abcdef");
    line->copyFrom(*lineOf(U"xy"));
    line->clear(Attribute{});
    line->resize(4, cell(U'-'));
    EXPECT_EQ(textOf(*line), U"..--");

    line = lineOf(U"abcdef");
    line->copyFrom(*lineOf(U"xy"));
    line->clear(Attribute{});
    line->copyFrom(*lineOf(U"pqrs"));
    EXPECT_EQ(textOf(*line), U"pqrs");
}

// Every field of a cell's attribute and payload comes back as it was stored.
TEST(BufferLineTest, CellsKeepEveryAttributeField) {
    Attribute attribute;
    attribute.fg = Attribute::Color::trueColor(1, 2, 3);
    attribute.bg = Attribute::Color::ansi256(200);
    attribute.style = CharacterStyle(CharacterStyle::bold | CharacterStyle::crossedOut);
    attribute.underlineStyle = UnderlineStyle::curly;
    attribute.underlineColor = Attribute::Color::ansi256(0);
    Attribute overlined = attribute;
    overlined.overline = true;
    overlined.underlineStyle = UnderlineStyle::dashed;
    Attribute inverted;
    inverted.fg = Attribute::Color::defaultInvertedColor();
    const CharData cells[] = {
        {U'a', 1, TinyAtom{65534}, attribute},
        {CharData::simpleRuneLimit + 9, 2, {}, Attribute::empty},
        {-1, -1, {}, Attribute{}},
        {U'b', 1, {}, inverted},
        {U'c', 1, {}, overlined},
    };
    BufferLine line(5);
    for (int i = 0; i < 5; ++i) {
        line.set(i, cells[i]);
    }
    EXPECT_EQ(line.getData(), std::vector<CharData>(std::begin(cells), std::end(cells)));
}

// Rows of a screen index one shared table of styles, which drops unused styles and renumbers
// every row that uses it once it has grown: a long run of edits with many styles, on rows that
// share the table, a copy held aside and a row with a table of its own, checked against plain
// cells after every edit.
TEST(BufferLineTest, StylesStayRightThroughManyEdits) {
    constexpr int cols = 24;
    constexpr int shared = 3;
    std::mt19937 random(3);
    const auto anyAttribute = [&random] {
        Attribute attribute;
        attribute.fg = Attribute::Color::trueColor(static_cast<std::uint8_t>(random()),
                                                   static_cast<std::uint8_t>(random() % 8), 0);
        if (random() % 3 == 0) {
            attribute.underlineColor =
                Attribute::Color::ansi256(static_cast<std::uint8_t>(random()));
        }
        return attribute;
    };
    const auto anyCell = [&] {
        return CharData{static_cast<std::int32_t>(U'a' + random() % 26), 1,
                        TinyAtom{static_cast<std::uint16_t>(random() % 3)}, anyAttribute()};
    };
    const auto table = std::make_shared<StyleTable>();
    // Rows 0 to shared - 1 share the table, the next one is a copy of one of them held aside
    // unchanged for a long time (as selections and renderers hold rows), and the last has a table
    // of its own, as the other screen's rows do.
    std::vector<BufferLinePtr> lines;
    for (int i = 0; i < shared; ++i) {
        lines.push_back(std::make_shared<BufferLine>(cols, std::nullopt, false, table));
    }
    lines.push_back(BufferLine::copyOf(*lines[0]));
    lines.push_back(std::make_shared<BufferLine>(cols));
    std::vector<std::vector<CharData>> expected(lines.size(),
                                                std::vector<CharData>(cols, CharData::Null));
    for (int step = 0; step < 40000; ++step) {
        auto target = static_cast<std::size_t>(random() % (lines.size() - 1));
        target += target == shared ? 1 : 0;
        const auto source = static_cast<std::size_t>(random() % lines.size());
        BufferLine& line = *lines[target];
        std::vector<CharData>& cells = expected[target];
        const int col = static_cast<int>(random() % cols);
        const int len = static_cast<int>(random() % (cols - col)) + 1;
        switch (random() % 6) {
        case 0: {
            const CharData cell = anyCell();
            line.set(col, cell);
            cells[static_cast<std::size_t>(col)] = cell;
            break;
        }
        case 1: {
            const Attribute attribute = anyAttribute();
            const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len), 'q');
            line.setAscii(col, bytes, attribute);
            std::fill_n(cells.begin() + col, len, CharData{'q', 1, {}, attribute});
            break;
        }
        case 2: {
            const CharData cell = anyCell();
            line.fill(cell, col, len);
            std::fill_n(cells.begin() + col, len, cell);
            break;
        }
        case 3:
            line.copyFrom(*lines[source], col, cols - len, len);
            std::copy_n(expected[source].begin() + col, len, cells.end() - len);
            break;
        case 4:
            if (random() % 8 == 0) {
                line.copyFrom(*lines[source]);
                cells = expected[source];
            }
            break;
        default:
            // A new copy replaces the one held aside, which leaves its table.
            if (random() % 512 == 0) {
                lines[shared] = BufferLine::copyOf(*lines[source % shared]);
                expected[shared] = expected[source % shared];
            }
            break;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i]->getData(), expected[i]) << "step " << step << ", row " << i;
        }
    }
}

} // namespace
} // namespace kestrix
