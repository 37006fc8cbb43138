/*
 * Checks the character set tables that CharSets finds by their final byte, by running short texts
 * through them. A mapping answers just for characters it replaces, and an unknown final gives a
 * null pointer, unlike a known set that changes nothing.
 */
#include "Kestrix/buffer/CharSets.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

// Characters without a replacement pass through unchanged, so the expected texts show both what
// changes and what must not.
std::u32string mapText(const CharSetMapping& mapping, std::u32string_view text) {
    std::u32string out;
    for (const char32_t ch : text) {
        out += mapping.replacement(ch).value_or(ch);
    }
    return out;
}

TEST(CharSetsTest, LineDrawingSetDrawsBoxes) {
    const CharSetMapping* graphics = CharSets::find('0');
    ASSERT_NE(graphics, nullptr);
    // The 31 entries run from the backquote, 0x60, to the tilde, 0x7E. The underscore, 0x5F, lies
    // just before them and stays as it is.
    EXPECT_EQ(graphics->size(), 31);
    EXPECT_EQ(mapText(*graphics, U"lqqk"), U"\u250C\u2500\u2500\u2510");
    EXPECT_EQ(mapText(*graphics, U"_`~"), U"_\u25C6\u00B7");
    EXPECT_EQ(mapText(*CharSets::find('B'), U"lqqk"), U"lqqk");
    EXPECT_TRUE(CharSets::find('B')->empty());
}

TEST(CharSetsTest, AliasesShareOneTable) {
    const std::pair<std::uint8_t, std::uint8_t> aliases[] = {
        {'0', '2'}, {'5', 'C'}, {'6', 'E'}, {'7', 'H'}};
    for (const auto& [first, second] : aliases) {
        ASSERT_NE(CharSets::find(first), nullptr);
        ASSERT_NE(CharSets::find(second), nullptr);
        // The tables are compared by content, so aliases may be one object or equal copies.
        EXPECT_EQ(*CharSets::find(first), *CharSets::find(second)) << first;
    }
    EXPECT_NE(*CharSets::find('6'), *CharSets::find('7'));
}

TEST(CharSetsTest, NationalSetsReplaceOnlyTheirBytes) {
    const struct {
        std::uint8_t key;
        std::u32string_view input;
        std::u32string_view expected;
    } cases[] = {
        {'A', U"#$ab", U"\u00A3$ab"},
        {'4', U"|]", U"f|"},
        {'=', U"#_", U"\u00F9\u00E8"},
        {'K', U"@[~", U"\u00A7\u00C4\u00DF"},
        {'Z', U"~", U"~"},
        {'R', U"\u00E9\u007F", U"\u00E9\u007F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapText(*CharSets::find(c.key), c.input), c.expected) << c.key;
    }
}

TEST(CharSetsTest, KnowsExactlyTheDesignatedFinals) {
    EXPECT_EQ(CharSets::all().size(), 17u);
    EXPECT_EQ(CharSets::find('X'), nullptr);
    EXPECT_EQ(&CharSets::all(), &CharSets::all());
    // 0x7F is the first code after the table and 0x2500 lies far outside it. Both must give no
    // value and not read past the end.
    EXPECT_FALSE(CharSets::find('0')->replacement(0x7F).has_value());
    EXPECT_FALSE(CharSets::find('0')->replacement(0x2500).has_value());
}

} // namespace
} // namespace kestrix
