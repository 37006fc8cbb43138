/*
 * Paints a strip's fill and optional bar directly, taking all the width a layout offers but no
 * more height than its size hint.
 */
#include "PelicarteKit/reading/views/ReadingStripFrame.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

ReadingStripFrame::ReadingStripFrame(QColor fill, std::optional<QColor> bar, QWidget* parent,
                                     qreal cornerRadius)
    : QWidget(parent), m_fill(fill), m_bar(bar), m_cornerRadius(cornerRadius) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void ReadingStripFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, m_fill);
    if (m_bar) {
        // The leading edge is on the right in right-to-left layouts: a 300 wide strip then has its
        // bar at x 297.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - barWidth : 0;
        painter.fillRect(QRect(x, 0, barWidth, height()), *m_bar);
    }
}

} // namespace pelicarte
