/*
 * Rasterizes single glyphs of named fonts and checks the colour flag, bearing and buffer size of
 * the bitmaps.
 */
#include "Kestrix/view/GlyphRasterizer.h"

#include <QFont>
#include <QRawFont>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

QRawFont rawFont(const char* family, double pixelSize) {
    QFont font(QString::fromLatin1(family));
    // The cast drops any fraction: 32.7 would give 32 pixels.
    font.setPixelSize(static_cast<int>(pixelSize));
    return QRawFont::fromFont(font);
}

quint32 glyphOf(const QRawFont& font, const QString& text) {
    const auto glyphs = font.glyphIndexesForString(text);
    // Glyph 0 is by convention the font's missing-glyph shape.
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

TEST(GlyphRasterizerGuiTest, TextIsGrayEmojiIsColourSpacesHaveNoBitmap) {
    const GlyphRasterizer rasterizer;
    const QRawFont mono = rawFont("DejaVu Sans Mono", 32);
    const auto letter = rasterizer.rasterize(mono, glyphOf(mono, QStringLiteral("g")));
    ASSERT_TRUE(letter);
    EXPECT_FALSE(letter->isColor);
    // A descender reaches below the baseline.
    EXPECT_LT(letter->bearing.y(), 0);
    // Four bytes per pixel, with no padding between rows.
    EXPECT_EQ(letter->pixels.size(), letter->width * letter->height * 4);

    EXPECT_FALSE(rasterizer.rasterize(mono, glyphOf(mono, QStringLiteral(" "))));

    const QRawFont emoji = rawFont("Noto Color Emoji", 32);
    ASSERT_TRUE(emoji.isValid());
    // This character takes two UTF-16 units in the QString; only the first glyph index found for
    // them is used.
    const auto face = rasterizer.rasterize(emoji, glyphOf(emoji, QString::fromUtf8("\U0001F680")));
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->isColor);
}

} // namespace
} // namespace kestrix
