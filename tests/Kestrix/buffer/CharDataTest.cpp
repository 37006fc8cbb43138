/*
 * Checks how a single cell reports its character, width, colours and payload. The payload is held
 * as a small code that refers to a process-wide table, so a cell and its text have separate
 * lifetimes. Tests that take codes from that table must release them or run in their own process.
 */
#include "Kestrix/buffer/CharData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>
#include <vector>

namespace kestrix {
namespace {

// Trivial copying rules out members such as std::string, so payload text has to live outside the
// cell.
static_assert(std::is_trivially_copyable_v<CharData>);

TEST(CharDataTest, GetCharacterGivesSpaceForInvalidScalars) {
    // Surrogates, 0xD800 to 0xDFFF, and values above 0x10FFFF are not Unicode scalars and give a
    // space. 0x10FFFF itself is the last valid one.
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
    // An invalid scalar prints as a question mark here, although getCharacter would give a space.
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

    // Releasing the code does not touch the cells that hold it. The cell still reports a payload,
    // but the lookup finds no text, so callers must handle an empty result.
    TinyAtom::release(atom->code);
    EXPECT_TRUE(cell.hasPayload());
    EXPECT_FALSE(cell.getPayload().has_value());
}

// The atom table is process-wide, so filling it runs in a child process.
TEST(CharDataTest, AtomCodesRunOutAt65534AndReleasedCodesComeBack) {
    EXPECT_EXIT(
        {
            std::vector<std::uint16_t> codes;
            while (const auto atom = TinyAtom::lookup("link")) {
                codes.push_back(atom->code);
            }
            const bool full = TinyAtom::map().size() == TinyAtom::maxCode;
            TinyAtom::release(codes[100]);
            TinyAtom::release(codes[100]); // a second release frees nothing more
            const auto again = TinyAtom::lookup("again");
            const bool reused = again && again->code == codes[100] && again->target() == "again" &&
                                !TinyAtom::lookup("more");
            std::exit(full && reused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kestrix
