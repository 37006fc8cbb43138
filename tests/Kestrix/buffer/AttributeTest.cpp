#include "Kestrix/buffer/Attribute.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestrix {
namespace {

using AttributeColor = Attribute::Color;

Attribute withColors(AttributeColor fg, AttributeColor bg,
                     std::uint8_t style = CharacterStyle::none) {
    Attribute attribute;
    attribute.fg = fg;
    attribute.bg = bg;
    attribute.style = CharacterStyle(style);
    return attribute;
}

struct SgrCase {
    const char* name;
    Attribute attribute;
    const char* expected;
};

TEST(AttributeTest, ToSgrReportsStylesAndColoursInOrder) {
    const SgrCase cases[] = {
        {"empty", Attribute::empty, "0m"},
        {"nothing set", Attribute{}, "0m"},
        {"bright fg", withColors(AttributeColor::ansi256(9), AttributeColor::defaultColor()),
         "0;91m"},
        {"fg 16", withColors(AttributeColor::ansi256(16), AttributeColor::defaultColor()),
         "0;38;5;16m"},
        {"fg 7", withColors(AttributeColor::ansi256(7), AttributeColor::defaultColor()), "0;37m"},
        {"bg 0", withColors(AttributeColor::defaultColor(), AttributeColor::ansi256(0)), "0;40m"},
        {"bg 15", withColors(AttributeColor::defaultColor(), AttributeColor::ansi256(15)),
         "0;107m"},
        {"bg true colour",
         withColors(AttributeColor::defaultColor(), AttributeColor::trueColor(1, 2, 3)),
         "0;48;2;1;2;3m"},
        {"fg true colour",
         withColors(AttributeColor::trueColor(255, 0, 10), AttributeColor::defaultColor()),
         "0;38;2;255;0;10m"},
        {"bold red on 200",
         withColors(AttributeColor::ansi256(1), AttributeColor::ansi256(200), CharacterStyle::bold),
         "0;1;31;48;5;200m"},
        {"every reported style",
         withColors(AttributeColor::defaultInvertedColor(), AttributeColor::defaultColor(),
                    CharacterStyle::bold | CharacterStyle::underline | CharacterStyle::blink |
                        CharacterStyle::inverse | CharacterStyle::invisible),
         "0;1;4;5;7;8m"},
        {"unreported styles",
         withColors(AttributeColor::defaultColor(), AttributeColor::defaultColor(),
                    CharacterStyle::dim | CharacterStyle::italic | CharacterStyle::crossedOut),
         "0m"},
    };
    for (const SgrCase& c : cases) {
        EXPECT_EQ(c.attribute.toSgr(), c.expected) << c.name;
    }
}

TEST(AttributeTest, UnderlineColourAbsentDiffersFromDefaultColour) {
    Attribute withDefault;
    withDefault.underlineColor = AttributeColor::defaultColor();
    EXPECT_NE(Attribute{}, withDefault);
    Attribute other;
    other.underlineColor = AttributeColor::defaultColor();
    EXPECT_EQ(withDefault, other);
}

TEST(AttributeTest, ColoursCompareByCaseThenPayload) {
    EXPECT_EQ(AttributeColor::ansi256(5), AttributeColor::ansi256(5));
    EXPECT_NE(AttributeColor::ansi256(5), AttributeColor::ansi256(6));
    EXPECT_NE(AttributeColor::ansi256(0), AttributeColor::defaultColor());
    EXPECT_NE(AttributeColor::defaultColor(), AttributeColor::defaultInvertedColor());
    EXPECT_NE(AttributeColor::trueColor(1, 2, 3), AttributeColor::trueColor(1, 2, 4));
    EXPECT_EQ(sizeof(AttributeColor), 4u);
}

TEST(AttributeTest, AttributesServeAsHashKeys) {
    std::unordered_set<Attribute> seen;
    seen.insert(Attribute{});
    seen.insert(Attribute::empty);
    seen.insert(withColors(AttributeColor::ansi256(1), AttributeColor::defaultColor()));
    seen.insert(withColors(AttributeColor::ansi256(1), AttributeColor::defaultColor()));
    EXPECT_EQ(seen.size(), 3u);
}

TEST(AttributeTest, StyleFromPackedAttributeTakesBitsAboveEighteen) {
    EXPECT_EQ(CharacterStyle::fromPackedAttribute(0x3u << 18).rawValue, 3);
    EXPECT_EQ(CharacterStyle::fromPackedAttribute(0x1FFu << 18).rawValue, 0xFF);
    EXPECT_EQ(CharacterStyle::fromPackedAttribute(0x3FFFF).rawValue, 0);
}

TEST(AttributeTest, UnderlineStyleFromRawStopsAtDashed) {
    EXPECT_EQ(underlineStyleFromRaw(5), UnderlineStyle::dashed);
    EXPECT_EQ(underlineStyleFromRaw(0), UnderlineStyle::none);
    EXPECT_FALSE(underlineStyleFromRaw(6).has_value());
}

} // namespace
} // namespace kestrix
