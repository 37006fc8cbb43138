#include "Kestrix/buffer/CharData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>

namespace kestrix {
namespace {

static_assert(std::is_trivially_copyable_v<CharData>);

TEST(CharDataTest, GetCharacterGivesSpaceForInvalidScalars) {
    const struct {
        std::int32_t code;
        char32_t expected;
    } cases[] = {
        {0x41, U'A'},         {0xD800, U' '},     {0xDFFF, U' '},   {0x110000, U' '},
        {0x10FFFF, 0x10FFFF}, {0x1F600, 0x1F600}, {0x400001, U' '},
    };
    for (const auto& c : cases) {
        CharData cell;
        cell.code = c.code;
        EXPECT_EQ(cell.getCharacter(), c.expected) << c.code;
    }
}

TEST(CharDataTest, DebugDescriptionShowsCodeAndCharacter) {
    CharData cell;
    cell.setValue(0x41, 1);
    EXPECT_EQ(cell.debugDescription(), "CharData: 65 A");
    cell.setValue(0xD800, 1);
    EXPECT_EQ(cell.debugDescription(), "CharData: 55296 ?");
    cell.setValue(0x4E2D, 2);
    EXPECT_EQ(cell.debugDescription(), "CharData: 20013 \xE4\xB8\xAD");
    EXPECT_EQ(cell.width, 2);
}

TEST(CharDataTest, NullAndEmptyAttributeDifferInBackground) {
    EXPECT_EQ(CharData::Null.code, 0);
    EXPECT_EQ(CharData::Null.width, 1);
    EXPECT_EQ(CharData::Null.attribute.bg, Attribute::Color::defaultColor());
    EXPECT_EQ(Attribute::empty.bg, Attribute::Color::defaultInvertedColor());
    EXPECT_EQ(CharData::Null.attribute.fg, Attribute::empty.fg);
    EXPECT_NE(CharData::Null.attribute, Attribute::empty);
}

TEST(CharDataTest, SimpleRunesStopBelowTheInternedRange) {
    CharData cell;
    cell.code = CharData::simpleRuneLimit - 1;
    EXPECT_TRUE(cell.isSimpleRune());
    cell.code = CharData::simpleRuneLimit + 1;
    EXPECT_FALSE(cell.isSimpleRune());
}

TEST(CharDataTest, PayloadResolvesThroughTheAtomTable) {
    CharData cell;
    EXPECT_FALSE(cell.hasPayload());
    EXPECT_FALSE(cell.getPayload().has_value());

    const auto atom = TinyAtom::lookup("https://example.org/a");
    ASSERT_TRUE(atom.has_value());
    cell.setPayload(*atom);
    EXPECT_TRUE(cell.hasPayload());
    EXPECT_EQ(cell.getPayload(), "https://example.org/a");
    EXPECT_EQ(TinyAtom::lastUsed(), atom->code);

    TinyAtom::release(atom->code);
    EXPECT_TRUE(cell.hasPayload());
    EXPECT_FALSE(cell.getPayload().has_value());
    EXPECT_EQ(TinyAtom::lastUsed(), atom->code);
}

// The atom table is process-wide, so exhausting it runs in a child process.
TEST(CharDataTest, AtomCodesAreNeverReusedAndRunOutAt65534) {
    EXPECT_EXIT(
        {
            const int alreadyUsed = TinyAtom::lastUsed();
            int granted = 0;
            for (int i = 0; i < 70000; ++i) {
                const auto atom = TinyAtom::lookup("link");
                if (!atom) {
                    break;
                }
                ++granted;
                TinyAtom::release(atom->code);
            }
            const bool exhausted = granted == TinyAtom::maxCode - alreadyUsed &&
                                   TinyAtom::lastUsed() == TinyAtom::maxCode &&
                                   !TinyAtom::lookup("later").has_value() &&
                                   TinyAtom::map().empty();
            std::exit(exhausted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kestrix
