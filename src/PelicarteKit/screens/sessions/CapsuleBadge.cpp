/*
 * Paints a translucent capsule behind a label's ordinary text, in the same colour as that text.
 * setTint stores the colour and opacity that paintEvent fills with, and hands the colour to the
 * label through its palette.
 */
#include "PelicarteKit/screens/sessions/CapsuleBadge.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

CapsuleBadge::CapsuleBadge(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    setFont(small);
    setPadding(6, 2);
}

void CapsuleBadge::setTint(const QColor& color, qreal backgroundOpacity, bool semibold) {
    m_tint = color;
    m_opacity = backgroundOpacity;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
    QFont weighted = font();
    weighted.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    setFont(weighted);
    update();
}

void CapsuleBadge::setPadding(int horizontal, int vertical) {
    setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void CapsuleBadge::paintEvent(QPaintEvent* event) {
    {
        // This painter must be gone before the base class opens its own on the same widget, hence
        // the block.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint;
        fill.setAlphaF(m_opacity);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        // A badge 20 high gives a box 19 high and a radius of 9.5, so both ends are half circles.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, fill);
    }
    QLabel::paintEvent(event);
}

} // namespace pelicarte
