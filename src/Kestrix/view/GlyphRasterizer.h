#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRawFont>

#include <optional>

namespace kestrix {

// A glyph drawn in white: premultiplied BGRA bytes, top row first, and the offset of its lower-left
// corner from the glyph origin (pixels, y up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    QPoint bearing;
    QByteArray pixels;
    bool isColor = false;
};

// Rasterises font glyphs (already at device-pixel size) with QPainter.
class GlyphRasterizer {
public:
    bool fontSmoothing = true;

    // None for glyphs without ink (spaces) or when no image can be made.
    std::optional<GlyphBitmap> rasterize(const QRawFont& font, quint32 glyph) const;
};

} // namespace kestrix
