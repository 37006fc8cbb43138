#include "Kestrix/view/CellGlyphCache.h"
#include "Kestrix/view/ShaperCache.h"

#include <QFont>
#include <QImage>
#include <QRawFont>

#include <vector>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

QFont mono(double size = 12) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSizeF(size);
    return font;
}

TEST(ShaperCacheGuiTest, ShapesOnceAndPlacesGlyphsOnTheBaseline) {
    ShaperCache cache;
    const auto first = cache.shape(QStringLiteral("abc"), mono());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->glyphCount, 3);
    ASSERT_EQ(first->glyphRuns.size(), 1);
    EXPECT_EQ(first->glyphRuns[0].font.familyName(), QStringLiteral("DejaVu Sans Mono"));
    for (const QPointF& position : first->positions) {
        EXPECT_DOUBLE_EQ(position.y(), 0);
    }
    ASSERT_TRUE(cache.shape(QStringLiteral("abc"), mono()));
    EXPECT_EQ(cache.shapingCount(), 1);
    EXPECT_FALSE(cache.shape(QString(), mono()));
}

TEST(ShaperCacheGuiTest, KeysTellSizesApartAndHashNegativeZeroAsZero) {
    EXPECT_NE(ShaperCache::keyFor(QStringLiteral("a"), mono(12)),
              ShaperCache::keyFor(QStringLiteral("a"), mono(12.5)));
    EXPECT_EQ(qHash(ShaperCache::Key{QStringLiteral("f"), 0.0, QStringLiteral("a")}),
              qHash(ShaperCache::Key{QStringLiteral("f"), -0.0, QStringLiteral("a")}));
}

TEST(ShaperCacheGuiTest, TheSameTextInAnotherFontIsShapedAgain) {
    ShaperCache cache;
    QFont bold = mono();
    bold.setBold(true);
    // More fonts than the remembered names, and back to the first ones.
    std::vector<QFont> fonts{mono(), bold};
    for (int i = 0; i < 9; ++i) {
        fonts.push_back(mono(13 + i));
    }
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts) {
            ASSERT_TRUE(cache.shape(QStringLiteral("x"), font));
        }
    }
    EXPECT_EQ(cache.size(), static_cast<int>(fonts.size()));
    EXPECT_EQ(cache.shapingCount(), static_cast<int>(fonts.size()));
}

TEST(ShaperCacheGuiTest, EvictsFirstInFirstOut) {
    ShaperCache cache;
    const auto key = [](int i) {
        return ShaperCache::Key{QStringLiteral("f"), 12, QString::number(i)};
    };
    for (int i = 0; i < ShaperCache::maxEntries; ++i) {
        cache.insert(key(i), {});
    }
    // Inserting an existing key again neither grows the order nor protects the key.
    cache.insert(key(0), {});
    EXPECT_EQ(cache.size(), ShaperCache::maxEntries);
    cache.insert(key(ShaperCache::maxEntries), {});
    EXPECT_FALSE(cache.contains(key(0)));
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_EQ(cache.size(), ShaperCache::maxEntries);
}

TEST(ShaperCacheGuiTest, MissingCharactersComeInAFallbackFont) {
    ShaperCache cache;
    const auto run = cache.shape(QString::fromUtf8("a\U0001F680"), mono());
    ASSERT_TRUE(run);
    ASSERT_GE(run->glyphRuns.size(), 2);
    EXPECT_EQ(run->glyphRuns.last().font.familyName(), QStringLiteral("Noto Color Emoji"));

    // Chinese, Japanese and Korean text, which the terminal's font has no glyphs for.
    for (const char32_t character : {U'日', U'語', U'ア', U'한'}) {
        const QString text = QString::fromUcs4(&character, 1);
        const auto cjk = cache.shape(QStringLiteral("a") + text, mono());
        ASSERT_TRUE(cjk);
        ASSERT_EQ(cjk->glyphRuns.size(), 2) << text.toStdString();
        const QRawFont& fallback = cjk->glyphRuns.last().font;
        EXPECT_TRUE(fallback.supportsCharacter(character)) << text.toStdString();
        EXPECT_FALSE(fallback.alphaMapForGlyph(cjk->glyphRuns.last().glyphs.first()).isNull());
    }
}

// An emoji the terminal's font lacks comes from a font of the look it is meant to have, whichever
// of the symbol font and the colour emoji font comes first: the agents' "⏵⏺⏸" from a text
// font, a rocket or a character asked for as emoji (U+FE0F) from the colour font. Fontconfig sorts
// the symbol font first for the terminal's font alone; a font list that names the emoji font next
// puts the colour font first. Both drawing paths shape this way.
TEST(ShaperCacheGuiTest, EmojiComeFromAFontOfTheirPresentation) {
    const QString symbols = QStringLiteral("Symbola");
    const QString colour = QStringLiteral("Noto Color Emoji");
    const struct {
        const char* text;
        QString family;
    } cases[] = {
        {"\u23F5", symbols},
        {"\u23FA", symbols},
        {"\u23F8", symbols},
        {"\u23FA\uFE0E", symbols},
        {"\u23FA\uFE0F", colour},
        {"\U0001F680", colour},
        // The terminal's font keeps what it has.
        {"\u25CF", QStringLiteral("DejaVu Sans Mono")},
        {"\u2714", QStringLiteral("DejaVu Sans Mono")},
    };
    QFont monoThenEmoji = mono();
    monoThenEmoji.setFamilies({QStringLiteral("DejaVu Sans Mono"), colour});
    for (const QFont& font : {mono(), monoThenEmoji}) {
        ShaperCache cache;
        CellGlyphCache::FontGlyphs cells(font);
        for (const auto& [text, family] : cases) {
            const QString character = QString::fromUtf8(text);
            const auto run = cache.shape(QStringLiteral("a") + character, font);
            ASSERT_TRUE(run);
            // The run after the letter's (a variation selector may come in one more).
            ASSERT_GE(run->glyphRuns.size(), 1) << text;
            EXPECT_EQ(
                run->glyphRuns[run->glyphRuns.size() > 1 ? 1 : 0].font.familyName().toStdString(),
                family.toStdString())
                << text << " in " << font.families().join(", ").toStdString();
            const CellGlyphCache::Glyphs& glyphs = cells.glyphs(character);
            ASSERT_FALSE(glyphs.empty()) << text;
            EXPECT_EQ(cells.rawFont(glyphs.front().font).familyName().toStdString(),
                      family.toStdString())
                << text << " in " << font.families().join(", ").toStdString();
        }
        // A joined sequence stays one picture of the colour font.
        const auto joined = cache.shape(QString::fromUtf8("\U0001F469\u200D\U0001F4BB"), font);
        ASSERT_TRUE(joined);
        ASSERT_EQ(joined->glyphRuns.size(), 1);
        EXPECT_EQ(joined->glyphRuns.front().font.familyName().toStdString(), colour.toStdString());
        EXPECT_EQ(joined->glyphCount, 1);
    }
}

} // namespace
} // namespace kestrix
