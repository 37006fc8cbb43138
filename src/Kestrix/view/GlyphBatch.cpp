#include "Kestrix/view/GlyphBatch.h"

#include <QGlyphRun>
#include <QPainter>

#include <cmath>

namespace kestrix {

void GlyphBatch::add(const CellGlyphCache::FontGlyphs& fontGlyphs,
                     const CellGlyphCache::Glyphs& glyphs, QPointF at) {
    // drawText starts its pen on a 64th of a pixel.
    const QPointF pen(std::trunc(at.x() * 64) / 64, at.y());
    for (const CellGlyphCache::Glyph& glyph : glyphs) {
        const QRawFont& font = fontGlyphs.rawFont(glyph.font);
        if (font_ != font) {
            draw();
            font_ = font;
        }
        indexes_.push_back(glyph.index);
        positions_.push_back(pen + glyph.offset);
    }
}

void GlyphBatch::draw() {
    if (indexes_.isEmpty()) {
        return;
    }
    {
        QGlyphRun run;
        run.setRawFont(font_);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        painter_.drawGlyphRun(QPointF(), run);
    }
    // The run has let go of the lists, so they keep their storage.
    indexes_.clear();
    positions_.clear();
}

} // namespace kestrix
