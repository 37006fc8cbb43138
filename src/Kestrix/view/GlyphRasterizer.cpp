/*
 * Draws one glyph in white into a transparent image just large enough for its ink, then copies the
 * pixels out. The bounds are rounded outward to whole pixels, and the lower-left corner of that
 * box becomes the bearing.
 */
#include "Kestrix/view/GlyphRasterizer.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace kestrix {

namespace {

// White coverage, premultiplied, has every channel equal to its alpha; any other pixel means a
// colour bitmap, also one drawn only in greys (a family emoji's silhouettes).
bool hasColor(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) || qBlue(p) != qAlpha(p)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::optional<GlyphBitmap> GlyphRasterizer::rasterize(const QRawFont& font, quint32 glyph) const {
    // Qt's bounds grow downward from the baseline; ours grow upward.
    const QRectF bounds = font.boundingRect(glyph);
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        return std::nullopt;
    }
    // Bounds from -0.3 to 7.2 give x0 -1 and width 9. With top -9.5 and bottom 2.2, y0 is -3 and
    // the height 13.
    const int x0 = static_cast<int>(std::floor(bounds.left()));
    const int y0 = static_cast<int>(std::floor(-bounds.bottom()));
    const int width = static_cast<int>(std::ceil(bounds.right())) - x0;
    const int height = static_cast<int>(std::ceil(-bounds.top())) - y0;
    if (width < 1 || height < 1) {
        return std::nullopt;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    // A new QImage holds uninitialised memory.
    image.fill(Qt::transparent);
    {
        // The painter ends with this block, before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        // Puts the origin inside the image: y0 -3 and height 13 set the baseline 10 rows below the
        // top, leaving 3 for descenders.
        painter.drawGlyphRun(QPointF(-x0, y0 + height), run);
    }
    GlyphBitmap bitmap{width, height, QPoint(x0, y0), {}, hasColor(image)};
    bitmap.pixels.reserve(width * height * 4);
    for (int y = 0; y < height; ++y) {
        // On a little-endian machine a 32-bit ARGB pixel lies in memory as B, G, R, A.
        bitmap.pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), width * 4);
    }
    return bitmap;
}

} // namespace kestrix
