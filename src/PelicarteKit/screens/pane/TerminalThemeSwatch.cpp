/*
 * Paints a small theme sample onto a transparent bitmap in three layers: background, foreground
 * bar, then border.
 */
#include "PelicarteKit/screens/pane/TerminalThemeSwatch.h"

#include "PelicarteKit/screens/pane/TerminalThemePalette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace pelicarte::TerminalThemeSwatch {

QImage image(TerminalTheme theme, QSizeF size) {
    constexpr double scale = 2.0;
    // A size of 20 by 14 gives 40 by 28 pixels; fractions are cut off, and a zero side yields a
    // null image.
    QImage bitmap(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale),
                  QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return {};
    // Set before the painter opens, so all drawing below is in points.
    bitmap.setDevicePixelRatio(scale);
    bitmap.fill(Qt::transparent);

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the one-point border, which straddles its path, inside the image.
    const QRectF outline = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outlinePath;
    outlinePath.addRoundedRect(outline, 3, 3);
    painter.fillPath(outlinePath, TerminalThemePalette::background(theme));

    // For 20 by 14 the bar runs from x 3.5 to 16.5 and y 6 to 8.
    const QRectF bar(outline.left() + 3, outline.center().y() - 1, outline.width() - 6, 2);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 1, 1);
    painter.fillPath(barPath, TerminalThemePalette::foreground(theme));

    painter.setPen(QPen(QGuiApplication::palette().color(QPalette::Mid), 1));
    painter.drawPath(outlinePath);
    return bitmap;
}

} // namespace pelicarte::TerminalThemeSwatch
