#include "PelicarteKit/icons/IconCatalogue.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// How many glyphs the text shapes to in the font.
int glyphCount(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        count += int(run.glyphIndexes().size());
    return count;
}

// Every symbol the views name is one icon of the built-in font: its name shapes to a single
// glyph, which a misspelt icon name would not.
TEST(IconCatalogue, EverySymbolIsOneGlyphOfTheIconFont) {
    const QFont font = IconCatalogue::font(24);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Material Icons"));
    const QStringList names = IconCatalogue::symbolNames();
    EXPECT_GE(names.size(), 60);
    for (const QString& name : names)
        EXPECT_EQ(glyphCount(IconCatalogue::glyph(name), font), 1) << name.toStdString();
    EXPECT_FALSE(IconCatalogue::contains(QStringLiteral("no.such.symbol")));
    EXPECT_EQ(glyphCount(IconCatalogue::glyph(QStringLiteral("no.such.symbol")), font), 1);
}

TEST(IconCatalogue, PaintsTheSymbolInTheGivenColour) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    IconCatalogue::paint(painter, QRectF(0, 0, 32, 32), QStringLiteral("xmark"), Qt::red);
    painter.end();
    int red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (QColor::fromRgba(image.pixel(x, y)) == QColor(Qt::red))
                ++red;
    // A cross, not a box of text: some pixels, far from all.
    EXPECT_GT(red, 20);
    EXPECT_LT(red, 32 * 32 / 3);
}

// A view built again asks for the icons it had: it gets the same one, whose pixmaps Qt has cached
// already, and a symbol in another colour or size is an icon of its own.
TEST(IconCatalogue, TheSameSymbolColourAndSizeIsOneIcon) {
    const QString name = QStringLiteral("xmark");
    const QIcon red = IconCatalogue::icon(name, Qt::red);
    EXPECT_EQ(IconCatalogue::icon(name, Qt::red).cacheKey(), red.cacheKey());
    EXPECT_NE(IconCatalogue::icon(name, Qt::blue).cacheKey(), red.cacheKey());
    EXPECT_NE(IconCatalogue::icon(name, Qt::red, 24).cacheKey(), red.cacheKey());
    EXPECT_NE(IconCatalogue::icon(QStringLiteral("4.circle"), Qt::red).cacheKey(), red.cacheKey());
    const QImage blue = IconCatalogue::icon(name, Qt::blue).pixmap(16).toImage();
    bool anyBlue = false;
    for (int y = 0; y < blue.height(); ++y)
        for (int x = 0; x < blue.width(); ++x)
            anyBlue = anyBlue || blue.pixelColor(x, y).blue() > 200;
    EXPECT_TRUE(anyBlue);
}

} // namespace
} // namespace pelicarte
