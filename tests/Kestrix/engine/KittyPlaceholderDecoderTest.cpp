/*
 * Checks how a placeholder character with its combining marks and colours is decoded into an image
 * cell. Marks give the row, the column and the top byte of the image id, while the foreground
 * colour gives the rest of the image id and the underline colour the placement id. Missing marks
 * can be taken over from the cell to the left, so the run tests decode cells in order and feed
 * each result into the next call. The colour tests decode single cells with no neighbour.
 */
#include "Kestrix/engine/KittyPlaceholderDecoder.h"
#include "Kestrix/engine/KittyPlaceholder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrix;

namespace {

constexpr char32_t placeholder = 0x10EEEE;

// Searches the table backwards, from index to mark. An index that is not in the table gives 0, so
// callers stay within 0 to 296.
char32_t diacritic(int index) {
    for (const auto& [scalar, value] : KittyPlaceholder::diacriticIndex()) {
        if (value == index) {
            return scalar;
        }
    }
    return 0;
}

// The foreground stands for the image id and the underline for the placement id; leaving the
// underline out means no placement.
Attribute colours(Attribute::Color fg, std::optional<Attribute::Color> underline = std::nullopt) {
    Attribute attribute;
    attribute.fg = fg;
    attribute.underlineColor = underline;
    return attribute;
}

struct Printed {
    std::u32string text;
    Attribute attribute;
    int row = 0;
    int col = 0;
};

// Decodes cells left to right, each with the one before it as its neighbour.
std::vector<std::optional<KittyPlaceholderCell>> decodeRun(const std::vector<Printed>& cells) {
    std::vector<std::optional<KittyPlaceholderCell>> out;
    std::optional<KittyPlaceholderCell> previous;
    std::optional<Attribute> previousAttribute;
    for (const Printed& cell : cells) {
        out.push_back(KittyPlaceholderDecoder::decode(cell.text, cell.attribute, cell.row, cell.col,
                                                      previous, previousAttribute));
        // A cell that is no placeholder leaves this empty, so the next cell has nothing to
        // continue from.
        previous = out.back();
        previousAttribute = cell.attribute;
    }
    return out;
}

} // namespace

TEST(KittyPlaceholderDecoderTest, DiacriticTable) {
    const auto& index = KittyPlaceholder::diacriticIndex();
    // The indices run from 0 to 296, and the known entries below cover both ends.
    EXPECT_EQ(index.size(), 297U);
    const std::vector<std::pair<char32_t, int>> known{{0x0305, 0},    {0x030D, 1},   {0x030E, 2},
                                                      {0x0310, 3},    {0x0312, 4},   {0x1D242, 294},
                                                      {0x1D243, 295}, {0x1D244, 296}};
    for (const auto& [scalar, value] : known) {
        EXPECT_EQ(index.at(scalar), value) << std::hex << static_cast<uint32_t>(scalar);
    }
    // U+0300 is a combining mark too, but it has no index; the run tests use it as the unknown
    // mark.
    EXPECT_FALSE(index.contains(0x0300));
}

TEST(KittyPlaceholderDecoderTest, RowsColumnsAndContinuation) {
    const Attribute red = colours(Attribute::Color::trueColor(1, 2, 3));
    // Differs from red by one step of blue, which is enough to make it another image id and break
    // the run.
    const Attribute other = colours(Attribute::Color::trueColor(1, 2, 4));
    const std::u32string bare(1, placeholder);
    const std::u32string row2 = {placeholder, diacritic(2), diacritic(0)};
    struct Case {
        std::string name;
        std::vector<Printed> cells;
        // (row, col, msb) per cell, or (-1, -1, -1) for no placeholder.
        std::vector<std::array<int, 3>> expected;
    };
    // A bare cell after {2, 0, 0} takes over row 2 and moves to column 1, provided the colours
    // match and it sits directly to the right on the same line; otherwise it starts again at {0,
    // 0, 0}. Unknown marks are skipped without using up a slot, so 4 and 7 still become row and
    // column. The top byte 6 carries over from column 1 to 2, but is dropped when the next cell
    // names column 4 where 3 would follow.
    const std::vector<Case> cases{
        {"not a placeholder", {{U"A", red, 0, 0}}, {{-1, -1, -1}}},
        {"bare", {{bare, red, 0, 0}}, {{0, 0, 0}}},
        {"continued",
         {{row2, red, 0, 0}, {bare, red, 0, 1}, {bare, red, 0, 2}},
         {{{2, 0, 0}, {2, 1, 0}, {2, 2, 0}}}},
        {"colour change restarts",
         {{row2, red, 0, 0}, {bare, red, 0, 1}, {bare, other, 0, 2}},
         {{{2, 0, 0}, {2, 1, 0}, {0, 0, 0}}}},
        {"another row", {{row2, red, 0, 5}, {bare, red, 1, 6}}, {{{2, 0, 0}, {0, 0, 0}}}},
        {"a gap", {{row2, red, 0, 0}, {bare, red, 0, 2}}, {{{2, 0, 0}, {0, 0, 0}}}},
        {"unknown diacritic skipped",
         {{{placeholder, 0x0300, diacritic(4), 0x0300, diacritic(7)}, red, 0, 0}},
         {{{4, 7, 0}}}},
        {"row only continues on the same row",
         {{{placeholder, diacritic(3), diacritic(5), diacritic(9)}, red, 0, 0},
          {{placeholder, diacritic(3)}, red, 0, 1},
          {{placeholder, diacritic(4)}, red, 0, 2}},
         {{{3, 5, 9}, {3, 6, 9}, {4, 0, 0}}}},
        {"row and column keep the top byte when they follow",
         {{{placeholder, diacritic(1), diacritic(1), diacritic(6)}, red, 0, 0},
          {{placeholder, diacritic(1), diacritic(2)}, red, 0, 1},
          {{placeholder, diacritic(1), diacritic(4)}, red, 0, 2}},
         {{{1, 1, 6}, {1, 2, 6}, {1, 4, 0}}}},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeRun(c.cells);
        for (size_t i = 0; i < decoded.size(); ++i) {
            // A negative row is the table's sign for a cell that must not decode.
            if (c.expected[i][0] < 0) {
                EXPECT_FALSE(decoded[i]) << c.name;
                continue;
            }
            // Must be an ASSERT, since the lines below read through the optional.
            ASSERT_TRUE(decoded[i]) << c.name;
            // The screen position is passed through unchanged; it is separate from the row and
            // column inside the image.
            EXPECT_EQ(decoded[i]->row, c.cells[i].row) << c.name;
            EXPECT_EQ(decoded[i]->col, c.cells[i].col) << c.name;
            EXPECT_EQ((std::array<int, 3>{decoded[i]->placeholderRow, decoded[i]->placeholderCol,
                                          decoded[i]->msb}),
                      c.expected[i])
                << c.name << " cell " << i;
        }
    }
}

TEST(KittyPlaceholderDecoderTest, IdsFromColours) {
    const std::u32string bare(1, placeholder);
    struct Case {
        std::u32string text;
        Attribute attribute;
        uint32_t imageId;
        uint32_t placementId;
    };
    // As a 24-bit number this is 1*65536 + 2*256 + 3 = 66051.
    const auto rgb = Attribute::Color::trueColor(1, 2, 3);
    // A top byte of 5 adds 5*16777216 to 66051 and gives 83952131. Index 296 does not fit in a
    // byte and is held at 255 instead of wrapping. Palette colours count as their index, true
    // colours as their 24-bit value, so (0, 1, 0) is placement 256, and default colours count as
    // 0.
    const std::vector<Case> cases{
        {bare, colours(rgb), 66051, 0},
        {{placeholder, diacritic(0), diacritic(0), diacritic(5)}, colours(rgb), 83952131, 0},
        {{placeholder, diacritic(0), diacritic(0), diacritic(296)},
         colours(rgb),
         255U << 24 | 66051,
         0},
        {bare, colours(Attribute::Color::ansi256(42)), 42, 0},
        {bare, colours(Attribute::Color::ansi256(42), Attribute::Color::ansi256(7)), 42, 7},
        {bare, colours(Attribute::Color::defaultColor(), Attribute::Color::trueColor(0, 1, 0)), 0,
         256},
        {bare, colours(Attribute::Color::defaultInvertedColor(), Attribute::Color::defaultColor()),
         0, 0},
    };
    for (const Case& c : cases) {
        // With no neighbour given, nothing can be inherited, so the ids come from this cell alone.
        const auto cell =
            KittyPlaceholderDecoder::decode(c.text, c.attribute, 0, 0, std::nullopt, std::nullopt);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->imageId, c.imageId);
        EXPECT_EQ(cell->placementId, c.placementId);
    }
}
