#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace pelicarte {

// The symbols the views name, each drawn as a glyph of the built-in Material Icons font (the
// glyph is the font's ligature of its icon name). The accent colour of every view is the
// palette's Highlight.
class IconCatalogue {
public:
    static QStringList symbolNames();
    static bool contains(const QString& symbolName);
    // The text that draws the symbol in font(); a question mark in a circle for an unknown name.
    static QString glyph(const QString& symbolName);
    // The icon font at a pixel size; registered on first use.
    static QFont font(qreal pixelSize);
    static QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

    // Draws the symbol centred in the box, as tall as the box's shorter side.
    static void paint(QPainter& painter, const QRectF& box, const QString& symbolName,
                      const QColor& color);
    // Also draws the numbered circles ("4.circle", "4.circle.fill") the font lacks.
    static QIcon icon(const QString& symbolName, const QColor& color, int pixelSize = 16);

private:
    static QIcon drawnIcon(const QString& symbolName, const QColor& color, int pixelSize,
                           qreal ratio);
};

} // namespace pelicarte
