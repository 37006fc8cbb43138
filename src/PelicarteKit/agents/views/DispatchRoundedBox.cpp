/*
 * Paints a borderless rounded rectangle over the widget's whole area, reading the palette at each
 * paint; with an opaque text colour the fill's alpha is 0.55 times 0.06, or 0.033.
 */
#include "PelicarteKit/agents/views/DispatchRoundedBox.h"

#include "PelicarteKit/agents/views/DispatchStyle.h"

#include <QPainter>

namespace pelicarte {

DispatchRoundedBox::DispatchRoundedBox(qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius) {}

void DispatchRoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DispatchStyle::secondary(palette(), 0.06));
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

} // namespace pelicarte
