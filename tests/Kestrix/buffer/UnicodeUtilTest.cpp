/*
 * Checks how many terminal columns a code point takes, and the tables that answer rests on.
 * Sampled code points go through columnWidth, then a sweep over the table range compares
 * standaloneTableWidth with tableWidth. The wide table is probed through bisearch and held to be
 * sorted and disjoint, and chosen entries of the UTF-8 lead-byte table are pinned together with
 * the continuation ranges they select.
 */
#include "Kestrix/buffer/UnicodeUtil.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(UnicodeUtilTest, ColumnWidths) {
    // A width of -1 stands for a control character such as BEL or DEL, and 0 for a code point that
    // takes no column of its own. NUL is the control that gives 0 instead of -1.
    const struct {
        char32_t rune;
        int width;
        const char* what;
    } cases[] = {
        {U'A', 1, "ASCII letter"},
        {U'~', 1, "last printable ASCII"},
        {0x0000, 0, "NUL"},
        {0x0007, -1, "BEL"},
        {0x007F, -1, "DEL"},
        {0x009B, -1, "C1 CSI"},
        {0x00A0, 1, "no-break space"},
        {0x00AD, 1, "soft hyphen"},
        {0x00E9, 1, "Latin-1 letter"},
        {0x0301, 0, "combining acute accent"},
        {0x20DD, 0, "combining enclosing circle"},
        {0x0903, 0, "spacing mark"},
        {0x200B, 0, "zero width space (format)"},
        {0x200D, 0, "zero width joiner"},
        {0x2028, 0, "line separator"},
        {0x2029, 0, "paragraph separator"},
        {0xFE0F, 0, "variation selector 16"},
        {0xFE0E, 0, "variation selector 15"},
        {0x4E2D, 2, "CJK ideograph"},
        {0xAC00, 2, "Hangul syllable"},
        {0x1100, 2, "Hangul initial consonant"},
        {0x1161, 0, "Hangul medial vowel"},
        {0x11A8, 0, "Hangul final consonant"},
        {0xD7B0, 0, "Hangul Jamo Extended-B"},
        {0xFF21, 2, "fullwidth letter"},
        {0xFF3E, 2, "fullwidth circumflex"},
        {0xFF40, 2, "fullwidth grave accent"},
        {0xFFE3, 2, "fullwidth macron"},
        {0x005E, 1, "ASCII circumflex"},
        {0x02C6, 1, "modifier letter circumflex"},
        {0x1F600, 2, "grinning face"},
        {0x1F3FB, 0, "skin tone modifier"},
        {0x1F3FF, 0, "last skin tone modifier"},
        {0x1F1FA, 2, "regional indicator U"},
        {0x1F1E6, 2, "regional indicator A"},
        {0x2764, 1, "heavy heart (text presentation by default)"},
        {0x231A, 2, "watch"},
        {0x20000, 2, "CJK extension B"},
        {0x3FFFD, 2, "end of plane 3"},
        {0x40000, 1, "plane 4"},
        {0xE0001, 0, "language tag"},
        {0xE0100, 0, "variation selector supplement"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeUtil::columnWidth(c.rune), c.width) << c.what;
    }
}

// Every code point of the table's planes: the standalone width is the width, but 0 for
// surrogates and regional indicators.
TEST(UnicodeUtilTest, StandaloneWidthsDropOnlySurrogatesAndRegionalIndicators) {
    // The sweep gives up at the eleventh mismatch, when ++differing first exceeds 10, so a broadly
    // wrong table does not flood the test log.
    int differing = 0;
    for (char32_t rune = 0; rune < UnicodeUtil::tableRange; ++rune) {
        const bool alone =
            !(rune >= 0xD800 && rune <= 0xDFFF) && !(rune >= 0x1F1E6 && rune <= 0x1F1FF);
        const int expected = alone ? UnicodeUtil::tableWidth(rune) : 0;
        if (UnicodeUtil::standaloneTableWidth(rune) != expected) {
            ADD_FAILURE() << std::hex << static_cast<unsigned>(rune);
            if (++differing > 10) {
                break;
            }
        }
    }
    // The neighbours just outside the zeroed ranges must keep their width: 0x1F1E5 and 0x1F200
    // enclose the regional indicators, and 0xE000 follows the last surrogate, 0xDFFF.
    EXPECT_EQ(UnicodeUtil::standaloneTableWidth(0x1F1E5), 1);
    EXPECT_EQ(UnicodeUtil::standaloneTableWidth(0x1F200), 2);
    EXPECT_EQ(UnicodeUtil::standaloneTableWidth(0xE000), 1);
}

TEST(UnicodeUtilTest, BisearchFindsRangeEdgesOnly) {
    const auto table = UnicodeUtil::wideTable();
    // bisearch takes the index of the last entry, not the count, so 123 entries give a max of 122.
    const int max = static_cast<int>(table.size()) - 1;
    ASSERT_EQ(table.size(), 123u);
    const struct {
        char32_t rune;
        int found;
    } cases[] = {
        {0x1100, 1}, {0x115F, 1}, {0x1160, 0}, {0x10FF, 0},  {0x231A, 1},  {0x231B, 1},
        {0x231C, 0}, {0x2328, 0}, {0x2329, 1}, {0x3FFFD, 1}, {0x3FFFE, 0}, {0x0041, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeUtil::bisearch(c.rune, table, max), c.found)
            << std::hex << static_cast<unsigned>(c.rune);
    }
}

TEST(UnicodeUtilTest, WideTableIsSortedAndDisjoint) {
    const auto table = UnicodeUtil::wideTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_LE(table[i].lo, table[i].hi);
        // The strict comparison lets two ranges touch but not share a code point. A binary search
        // needs this order, because it drops half of the table after each comparison.
        if (i > 0) {
            EXPECT_LT(table[i - 1].hi, table[i].lo);
        }
    }
}

TEST(UnicodeUtilTest, LeadByteTable) {
    const struct {
        std::uint8_t byte;
        std::uint8_t entry;
    } cases[] = {
        {0x00, 0xF0}, {0x7F, 0xF0}, {0x80, 0xF1}, {0xC1, 0xF1}, {0xC2, 0x02}, {0xDF, 0x02},
        {0xE0, 0x13}, {0xE1, 0x03}, {0xEC, 0x03}, {0xED, 0x23}, {0xEE, 0x03}, {0xEF, 0x03},
        {0xF0, 0x34}, {0xF1, 0x04}, {0xF3, 0x04}, {0xF4, 0x44}, {0xF5, 0xF1}, {0xFF, 0xF1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeUtil::first[c.byte], c.entry) << std::hex << static_cast<int>(c.byte);
    }
    // The high half of a lead-byte entry is an index into acceptRanges and the low half the
    // sequence length. So 0xE0 with entry 0x13 starts three bytes, and its second byte must be at
    // least 0xA0, which shuts out overlong forms. Likewise 0xED picks range 2, ending at 0x9F
    // before the surrogates, and 0xF4 picks range 4, ending at 0x8F to stay within U+10FFFF.
    EXPECT_EQ(UnicodeUtil::acceptRanges[1].lo, 0xA0);
    EXPECT_EQ(UnicodeUtil::acceptRanges[2].hi, 0x9F);
    EXPECT_EQ(UnicodeUtil::acceptRanges[4].hi, 0x8F);
}

} // namespace
} // namespace kestrix
