#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace pelicarte {

// The look of the conversation's framed blocks (code, tables, images): a rounded rectangle of
// radius 8 with a 1-point inner border.
struct ReadingFramedBlock {
    static constexpr qreal cornerRadius = 8;

    static void paint(QPainter& painter, const QRectF& rect, const QColor& fill,
                      const QColor& border);
    // The code block's grey, white level 0.96 in the light appearance and 0.12 in the dark.
    static QColor codeFill(bool isLight, qreal opacity = 1);
    // The secondary colour at 0.18, the border of code blocks and tables.
    static QColor blockBorder(bool isLight);
};

} // namespace pelicarte
