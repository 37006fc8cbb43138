/*
 * Resolves a symbol name to an icon, painting the numbered circles itself and passing the other
 * names to the icon catalogue.
 */
#include "PelicarteKit/sessions/MenuSymbols.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QRegularExpression>

namespace pelicarte {

namespace menusymbols {

// The digit in a ring, or white in a disc.
QIcon numberedCircleIcon(const QString& digit, bool filled, const QColor& color) {
    constexpr int size = 16;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Sized in device pixels: at a ratio of 2 the pixmap is 32 by 32, while the painting below
    // still uses 16 by 16 coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the pen, which reaches 0.7 beyond the ellipse.
    const QRectF ring(1.5, 1.5, size - 3, size - 3);
    painter.setPen(QPen(color, 1.4));
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawEllipse(ring);
    QFont font = QApplication::font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(filled ? QColor(Qt::white) : color);
    painter.drawText(ring, Qt::AlignCenter, digit);
    return QIcon(pixmap);
}

} // namespace menusymbols

QIcon MenuSymbols::icon(const QString& symbolName, const QColor& color) {
    // Matches a single digit, so "12.circle" goes to the catalogue. The second group is captured
    // only for the filled form.
    static const QRegularExpression numbered(QStringLiteral("^(\\d)\\.circle(\\.fill)?$"));
    const QRegularExpressionMatch match = numbered.match(symbolName);
    if (match.hasMatch())
        return menusymbols::numberedCircleIcon(match.captured(1), match.hasCaptured(2), color);
    return IconCatalogue::icon(symbolName, color);
}

void MenuSymbols::set(QAction& action, const QString& symbolName) {
    // Without an application object there is no palette to ask, so black is used.
    const QColor text = qApp ? QApplication::palette().color(QPalette::Text) : QColor(Qt::black);
    action.setIcon(icon(symbolName, text));
    action.setProperty("symbolName", symbolName);
}

} // namespace pelicarte
