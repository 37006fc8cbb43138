/*
 * Checks the value helpers that drawing relies on, without creating a view: colour conversion and
 * contrast, the choice of an underline style, and the rectangles that make up block characters.
 * Each helper is called directly and its result compared with a worked value, including what it
 * returns for input it has no answer for.
 */
#include "Kestrix/view/BlockElementMapping.h"
#include "Kestrix/view/ColorConversions.h"
#include "Kestrix/view/TextAttributes.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(ColorConversionsTest, RoundTripsAndDerivedColours) {
    // Full scale has to survive both ways. Since 65535 is 255 * 257, a return trip that multiplied
    // by 256 would stop at 65280.
    const QColor red = ColorConversions::make(Color{65535, 0, 0});
    EXPECT_EQ(red, QColor(255, 0, 0));
    EXPECT_EQ(ColorConversions::getTerminalColor(red), (Color{65535, 0, 0}));
    // The channels are flipped while the alpha stays.
    EXPECT_EQ(ColorConversions::inverseColor(QColor(255, 255, 255, 128)), QColor(0, 0, 0, 128));
    // Dimming goes halfway to the background: 65535 / 2 is 32767.5, so either rounding is
    // accepted.
    EXPECT_NEAR(ColorConversions::dimmedColor(Qt::white, Qt::black).rgba64().red(), 32767, 1);
    EXPECT_EQ(ColorConversions::dimmedColor(QColor(10, 20, 30), QColor(10, 20, 30)),
              QColor(10, 20, 30));
    // A colour without RGB form.
    EXPECT_EQ(ColorConversions::getTerminalColor(QColor()), Color::defaultForeground());
    EXPECT_FALSE(ColorConversions::inverseColor(QColor()).isValid());
}

// Foregrounds that would not read on their background move toward black or white just far enough;
// those that read stay as written.
TEST(ColorConversionsTest, ForegroundsKeepAMinimumContrast) {
    const QColor light(0xFA, 0xFA, 0xFA);
    const QColor dark(Qt::black);
    const struct {
        QColor foreground;
        QColor background;
        bool moves;
    } cases[] = {
        {Qt::white, light, true},
        {QColor(234, 236, 35), light, true},  // bright yellow
        {QColor(203, 204, 205), light, true}, // palette white
        {dark, dark, true},
        {QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77), true},
        {QColor(37, 188, 36), light, false}, // palette green, 2.4:1
        {QColor(0x99, 0x99, 0x99), light, false},
        {QColor(0x1A, 0x1A, 0x1A), light, false},
        {QColor(73, 46, 225), dark, false}, // palette blue, 2.8:1
        {QColor(0xED, 0xED, 0xED), dark, false},
    };
    // Low enough that the palette green at 2.4 and blue at 2.8 are left alone.
    constexpr double minimum = 2.0;
    for (const auto& [foreground, background, moves] : cases) {
        const QColor shown = ColorConversions::withMinimumContrast(foreground, background, minimum);
        const std::string name =
            foreground.name().toStdString() + " on " + background.name().toStdString();
        if (!moves) {
            EXPECT_EQ(shown, foreground) << name;
            continue;
        }
        const double ratio = ColorConversions::contrastRatio(shown, background);
        EXPECT_GE(ratio, minimum) << name;
        // The upper bound catches a jump straight to black or white, which would satisfy the
        // minimum just as well.
        EXPECT_LT(ratio, minimum + 0.05) << name << ": moved further than it needed";
    }
    // Toward the side the background contrasts more with, keeping the hue and the alpha.
    const QColor yellow = ColorConversions::withMinimumContrast(QColor(234, 236, 35), light, 2);
    EXPECT_LT(yellow.lightness(), QColor(234, 236, 35).lightness());
    // Red and green stay more than twice the blue, as in the original; a plain grey would fail
    // here.
    EXPECT_GT(std::min(yellow.red(), yellow.green()), 2 * yellow.blue());
    EXPECT_GT(ColorConversions::withMinimumContrast(dark, dark, 2).lightness(), 0);
    EXPECT_EQ(ColorConversions::withMinimumContrast(QColor(255, 255, 255, 128), light, 2).alpha(),
              128);
}

// A label's translucent text is judged as it shows over its background: a grey at 0.6 that reads
// keeps its alpha; white at half on a light fill, which shows as a pale grey, is drawn opaque and
// dark enough.
TEST(ColorConversionsTest, ReadableTextJudgesTranslucentTextAsItShows) {
    const QColor light(247, 247, 247);
    // Alpha 153 is 0.6 of 255, so over the light background this shows as a grey of about 135.
    const QColor secondary(60, 60, 67, 153);
    EXPECT_EQ(ColorConversions::readableText(secondary, light), secondary);
    const QColor faded = ColorConversions::readableText(QColor(255, 255, 255, 128), light);
    EXPECT_EQ(faded.alpha(), 255);
    EXPECT_GE(ColorConversions::contrastRatio(faded, light), ColorConversions::minimumTextContrast);
    // Opaque black would pass untouched, but at 40 of 255 it shows as a pale grey of about 208.
    const QColor black(0, 0, 0, 40);
    EXPECT_GE(ColorConversions::contrastRatio(ColorConversions::readableText(black, light), light),
              ColorConversions::minimumTextContrast);
}

TEST(UnderlineStyleTest, CustomKeyWinsOverThePlatformValue) {
    struct Case {
        std::optional<int> platform;
        std::optional<int> custom;
        UnderlineStyle expected;
    };
    // In the platform value, 0x01 is a single line and 0x09 a double one, while adding 0x100 or
    // 0x200 to a single line makes it dotted or dashed. A custom 0 is a real choice and removes
    // the platform's line, but a custom 9 names no style, so the platform value decides.
    for (const Case c :
         {Case{0x09, {}, UnderlineStyle::double_}, Case{0x101, {}, UnderlineStyle::dotted},
          Case{0x201, {}, UnderlineStyle::dashed}, Case{0x01, {}, UnderlineStyle::single},
          Case{0, {}, UnderlineStyle::none}, Case{0x01, 3, UnderlineStyle::curly},
          Case{0x01, 0, UnderlineStyle::none}, Case{0x09, 9, UnderlineStyle::double_},
          Case{{}, {}, UnderlineStyle::none}}) {
        TextAttributes attributes;
        attributes.underlineStyle = c.platform;
        attributes.kestrixUnderlineStyle = c.custom;
        EXPECT_EQ(resolveUnderlineStyle(attributes), c.expected)
            << c.platform.value_or(-1) << " " << c.custom.value_or(-1);
    }
}

TEST(BlockElementMappingTest, ShadesAndQuadrants) {
    const auto* light = BlockElementMapping::rects(0x2591);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->size(), 1u);
    // The numbers are left, right, top and bottom in eighths of a cell, counted from the top left
    // corner. The lower-eighth block below is therefore 0 to 8 across and 7 to 8 down.
    EXPECT_EQ((*light)[0], (BlockElementRect{0, 8, 0, 8, BlockAlpha::light}));
    const auto* diagonal = BlockElementMapping::rects(0x259A);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(*diagonal, (std::vector<BlockElementRect>{{0, 4, 0, 4}, {4, 8, 4, 8}}));
    EXPECT_EQ(*BlockElementMapping::rects(0x2581), (std::vector<BlockElementRect>{{0, 8, 7, 8}}));
    EXPECT_EQ(*BlockElementMapping::rects(0x258F), (std::vector<BlockElementRect>{{0, 1, 0, 8}}));
    // A character outside the block elements gives null, so callers have to check before they
    // dereference.
    EXPECT_EQ(BlockElementMapping::rects(0x2600), nullptr);
    EXPECT_EQ(blockAlphaFromValue(0.75), BlockAlpha::dark);
    // A value that matches no shade gives nothing; it is not rounded to the nearest one.
    EXPECT_EQ(blockAlphaFromValue(0.6), std::nullopt);
}

} // namespace
} // namespace kestrix
