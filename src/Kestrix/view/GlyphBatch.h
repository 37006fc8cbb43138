#pragma once

#include "Kestrix/view/CellGlyphCache.h"

#include <QList>
#include <QPointF>
#include <QRawFont>

class QPainter;

namespace kestrix {

// Shaped glyphs in drawing order, drawn in one call until the font changes.
class GlyphBatch {
public:
    explicit GlyphBatch(QPainter& painter) : painter_(painter) {}

    // The glyphs of one character, with the pen at on the baseline.
    void add(const CellGlyphCache::FontGlyphs& fontGlyphs, const CellGlyphCache::Glyphs& glyphs,
             QPointF at);
    // Before the pen, the clip or the font changes.
    void draw();

private:
    QPainter& painter_;
    QRawFont font_;
    QList<quint32> indexes_;
    QList<QPointF> positions_;
};

} // namespace kestrix
