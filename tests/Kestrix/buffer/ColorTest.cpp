/*
 * Checks colour parsing and formatting, the shared base colours, and the two ways of growing them
 * into a palette of 256. Components have 16 bits, and an 8-bit value fills them by repeating its
 * byte. Both generators put the base colours first, then a 6 by 6 by 6 cube from index 16 to 231,
 * then 24 greys; the Lab variant derives the cube from the base colours instead of fixed levels.
 */
#include "Kestrix/buffer/Color.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(ColorTest, FormatsAsXcolor) {
    EXPECT_EQ((Color{0xFFFF, 0x0000, 0x8080}).formatAsXcolor(), "rgb:ffff/0000/8080");
    // Each component is padded to four lower-case digits, so 0x1 prints as 0001.
    EXPECT_EQ((Color{0x1, 0xABCD, 0x0F0}).formatAsXcolor(), "rgb:0001/abcd/00f0");
}

TEST(ColorTest, ParsesHashAndRgbForms) {
    // One digit becomes the high half of a byte, so f gives f0f0 and not ffff. Three digits are
    // shifted left by four and joined with their top two digits: abc0 | 00ab = abeb. In
    // rgb:ffff/0/8 the 8 counts as four digits and gives 0008, but in rgb:f/0/8 it gives 8080. A
    // bad digit ends the number, so 1z reads as 1.
    const struct {
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        {"#fff", Color{0xF0F0, 0xF0F0, 0xF0F0}},
        {"#FFF", Color{0xF0F0, 0xF0F0, 0xF0F0}},
        {"#ffffff", Color{0xFFFF, 0xFFFF, 0xFFFF}},
        {"#abc", Color{0xA0A0, 0xB0B0, 0xC0C0}},
        {"#abcabcabc", Color{0xABEB, 0xABEB, 0xABEB}},
        {"#123456789abc", Color{0x1234, 0x5678, 0x9ABC}},
        {"#zz0000", Color{0, 0, 0}},
        {"#1z2233", Color{0x0101, 0x2222, 0x3333}},
        {"rgb:ff/80/00", Color{0xFFFF, 0x8080, 0x0000}},
        {"rgb:ffff/0/8", Color{0xFFFF, 0x0000, 0x0008}},
        {"rgb:f/0/8", Color{0xF0F0, 0x0000, 0x8080}},
        {"rgb:abc/def/012", Color{0xABEB, 0xDEFE, 0x0121}},
        {"#ff", std::nullopt},
        {"#fffff", std::nullopt},
        {"red", std::nullopt},
        {"rgb:", std::nullopt},
        {"rgb://", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Color::parseColor(std::string_view(c.text)), c.expected) << c.text;
    }
}

TEST(ColorTest, SharedColoursHoldTheirValues) {
    EXPECT_EQ(Color::defaultForeground(), (Color{35389, 35389, 35389}));
    EXPECT_EQ(Color::defaultBackground(), (Color{0, 0, 0}));
    const std::uint8_t base[16][3] = {
        {0, 0, 0},       {194, 54, 33},  {37, 188, 36},  {173, 173, 39},
        {73, 46, 225},   {211, 56, 211}, {51, 187, 200}, {203, 204, 205},
        {129, 131, 131}, {252, 57, 31},  {49, 231, 34},  {234, 236, 35},
        {88, 51, 255},   {249, 53, 248}, {20, 240, 240}, {233, 235, 235},
    };
    const auto& colors = Color::terminalAppColors();
    ASSERT_EQ(colors.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colors[i], Color::fromEightBit(base[i][0], base[i][1], base[i][2])) << i;
    }
    // Multiplying by 257, or 0x101, copies the byte into both halves: 233 is 0xE9 and becomes
    // 0xE9E9.
    EXPECT_EQ(colors[15].red, 233 * 257);
}

TEST(ColorTest, XtermPaletteAppendsCubeAndGreys) {
    const auto palette = Color::generateXtermPalette(Color::terminalAppColors());
    ASSERT_EQ(palette.size(), 256u);
    // A cube entry is at 16 + 36 r + 6 g + b, so 52 is the first step of red and 196 = 16 + 180 is
    // full red. Greys are 8 + 10 n from index 232, which ends at 238 for 255.
    const struct {
        std::size_t index;
        Color expected;
    } cases[] = {
        {0, Color::terminalAppColors()[0]},        {15, Color::terminalAppColors()[15]},
        {16, Color::fromEightBit(0, 0, 0)},        {17, Color::fromEightBit(0, 0, 95)},
        {21, Color::fromEightBit(0, 0, 255)},      {22, Color::fromEightBit(0, 95, 0)},
        {52, Color::fromEightBit(95, 0, 0)},       {196, Color::fromEightBit(255, 0, 0)},
        {231, Color::fromEightBit(255, 255, 255)}, {232, Color::fromEightBit(8, 8, 8)},
        {233, Color::fromEightBit(18, 18, 18)},    {255, Color::fromEightBit(238, 238, 238)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palette[c.index], c.expected) << c.index;
    }
}

TEST(ColorTest, LabPaletteFromFewBaseColoursIsTheXtermOne) {
    // Seven colours are too few for the cube corners, which reach up to base[7], so the result
    // must equal that of the plain generator.
    const std::vector<Color> few(Color::terminalAppColors().begin(),
                                 Color::terminalAppColors().begin() + 7);
    EXPECT_EQ(Color::generateBase16LabPalette(few, std::nullopt, std::nullopt, false),
              Color::generateXtermPalette(few));
}

TEST(ColorTest, LabPaletteKeepsBaseColoursAndHitsCubeCorners) {
    const auto& base = Color::terminalAppColors();
    for (const bool harmonious : {false, true}) {
        const auto palette =
            Color::generateBase16LabPalette(base, std::nullopt, std::nullopt, harmonious);
        ASSERT_EQ(palette.size(), 256u);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(palette[i], base[i]);
        }
        // The corners are the base colours, up to the round trip through Lab.
        const auto near = [](const Color& a, const Color& b) {
            // The tolerance of 257 is one step of an 8-bit component.
            return std::abs(a.red - b.red) <= 257 && std::abs(a.green - b.green) <= 257 &&
                   std::abs(a.blue - b.blue) <= 257;
        };
        EXPECT_TRUE(near(palette[16], base[0]));
        // Full red is 5 * 36 = 180 steps into the cube, full green 5 * 6 = 30 and full blue 5, and
        // they match base colours 1, 2 and 4.
        EXPECT_TRUE(near(palette[16 + 180], base[1]));
        EXPECT_TRUE(near(palette[16 + 30], base[2]));
        EXPECT_TRUE(near(palette[16 + 5], base[4]));
        EXPECT_TRUE(near(palette[231], base[7]));
    }
}

TEST(ColorTest, LightThemeOrderDependsOnHarmonious) {
    const auto& base = Color::terminalAppColors();
    const Color lightBackground = Color::fromEightBit(250, 250, 250);
    const Color darkForeground = Color::fromEightBit(20, 20, 20);
    // On this light theme the flag decides the direction of the cube: without it, index 16 is the
    // dark foreground and 231 the light background; with it, the two ends change places.
    const auto plain =
        Color::generateBase16LabPalette(base, lightBackground, darkForeground, false);
    const auto harmonious =
        Color::generateBase16LabPalette(base, lightBackground, darkForeground, true);
    EXPECT_EQ(plain[16], darkForeground);
    EXPECT_EQ(plain[231], lightBackground);
    EXPECT_EQ(harmonious[16], lightBackground);
    EXPECT_EQ(harmonious[231], darkForeground);
    // The grey ramp runs between the two ends without repeating them.
    EXPECT_NE(plain[232], darkForeground);
    EXPECT_NE(plain[255], lightBackground);
}

TEST(ColorTest, LabRoundTripKeepsEightBitColours) {
    for (const Color& color : Color::terminalAppColors()) {
        // The comparison is exact, with no tolerance, so the conversion back has to round to the
        // very value it started from.
        EXPECT_EQ(Color::LabColor::from(color).toColor(), color);
    }
}

} // namespace
} // namespace kestrix
