#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPalette;

// The text styles and colours of the Dispatch window, scaled from the application font as the
// platform's body text.
namespace pelicarte::DispatchStyle {

enum class TextStyle { title2, body, callout, caption, caption2 };

QFont font(const QFont& body, TextStyle style, QFont::Weight weight = QFont::Normal);
// Text that steps back, and text that steps back further (placeholders, empty states).
QColor secondary(const QPalette& palette, qreal opacity = 1.0);
QColor tertiary(const QPalette& palette);
QColor red();
QColor orange();
QColor green(qreal opacity = 1.0);

// Gives the label its own font in the style (call once) and the colour as its text colour.
void applyText(QLabel& label, TextStyle style, const QColor& color,
               QFont::Weight weight = QFont::Normal);

} // namespace pelicarte::DispatchStyle
