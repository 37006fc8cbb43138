/*
 * Draws a card's fill and border, then a focus ring over them, between a save and a restore so the
 * caller's painter keeps its own pen and hints.
 */
#include "PelicarteKit/screens/workspaces/CardBackground.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace pelicarte {

void CardBackground::paint(QPainter& painter, const QRectF& bounds, const QPalette& palette,
                           bool focused) {
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    QColor fill = secondary;
    fill.setAlphaF(0.06);
    QColor stroke = secondary;
    stroke.setAlphaF(0.18);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its path, so half its width is taken off: at width 100 the 1-wide border
    // covers 0 to 100 exactly.
    const QRectF inside = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(inside, 10, 10);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
    if (focused) {
        QPainterPath ring;
        ring.addRoundedRect(bounds.adjusted(1, 1, -1, -1), 10, 10);
        painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter.drawPath(ring);
    }
    painter.restore();
}

} // namespace pelicarte
