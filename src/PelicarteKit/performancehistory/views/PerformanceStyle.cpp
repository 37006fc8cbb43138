/*
 * Derives the page's fonts from the widget's own font and paints the shared card background.
 */
#include "PelicarteKit/performancehistory/views/PerformanceStyle.h"

#include "PelicarteKit/ui/SettingsStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte::PerformanceStyle {

QFont caption(const QFont& body) {
    return SettingsStyle::font(body, SettingsStyle::TextStyle::caption);
}

QFont caption2(const QFont& body) {
    QFont font = caption(body);
    // Needs a font sized in points, as pointSizeF is -1 for one sized in pixels. A 10 point
    // caption becomes 9.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QFont figure(const QFont& body) {
    QFont font = body;
    // A pixel size replaces the body's size, so the figure doesn't grow with it.
    font.setPixelSize(32);
    font.setWeight(QFont::DemiBold);
    return font;
}

void paintCard(QPainter& painter, const QRectF& box, const QPalette& palette, qreal opacity) {
    constexpr qreal cornerRadius = 10;
    // Saved and restored so that the caller's pen, brush and render hints survive the card.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::secondary(palette, opacity));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace pelicarte::PerformanceStyle
