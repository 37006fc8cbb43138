/*
 * Paints the rounded, thinly bordered box behind framed reading content and supplies its light and
 * dark colours.
 */
#include "PelicarteKit/reading/ReadingFramedBlock.h"

#include "PelicarteKit/reading/ReadingColors.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

void ReadingFramedBlock::paint(QPainter& painter, const QRectF& rect, const QColor& fill,
                               const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 straddles its path, so the half-unit inset keeps the whole stroke inside
    // rect: a 100 by 20 rect gets a 99 by 19 outline.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);
    painter.restore();
}

QColor ReadingFramedBlock::codeFill(bool isLight, qreal opacity) {
    const float white = isLight ? 0.96f : 0.12f;
    return QColor::fromRgbF(white, white, white, float(opacity));
}

QColor ReadingFramedBlock::blockBorder(bool isLight) {
    return ReadingColors::withOpacity(ReadingColors::secondaryText(isLight), 0.18);
}

} // namespace pelicarte
