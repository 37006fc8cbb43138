#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPalette;
class QWidget;

// The text styles, colours and symbols of the settings pages. Sizes are device-independent pixels;
// text sizes follow the application font as the platform's body text.
namespace pelicarte::SettingsStyle {

enum class TextStyle { title2, title3, callout, caption };

QFont font(const QFont& body, TextStyle style, QFont::Weight weight = QFont::Normal);
// Text that steps back: the palette's placeholder colour.
QColor secondary(const QPalette& palette, qreal opacity = 1.0);
QColor withOpacity(QColor color, qreal opacity);

QColor red();
QColor orange();
QColor green();
QColor blue();
QColor purple();
QColor yellow();
QColor gray();
QColor indigo();
QColor teal();
QColor cyan();
QColor pink();

// A label in the style; wrapping labels take as many lines as they need and are never cut.
QLabel* label(const QString& text, TextStyle style, QFont::Weight weight, const QColor& color,
              QWidget* parent, bool wraps = false);
// A fixed-size glyph of a symbol, drawn in the colour at the text style's size.
QLabel* symbol(const QString& symbolName, const QColor& color, int pixelSize, QWidget* parent);
// The pixel size of the style's text for the application font.
int pixelSize(TextStyle style);

} // namespace pelicarte::SettingsStyle
