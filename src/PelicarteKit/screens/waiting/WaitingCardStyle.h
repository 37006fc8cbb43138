#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pelicarte {

// The type sizes, colours and small pieces the waiting views share.
namespace WaitingCardStyle {

// Relative to the application font: the caption, second caption, callout and headline sizes.
constexpr qreal captionScale = 0.85;
constexpr qreal smallCaptionScale = 0.78;
constexpr qreal calloutScale = 0.93;
constexpr qreal headlineScale = 1.0;

QColor purple();
QColor orange();
QColor green();
QColor secondary(const QWidget& widget);
QColor tertiary(const QWidget& widget);
// The card's tint of the secondary colour, and the card as it shows over the window: what the
// waiting views' texts are kept readable against.
QColor cardFill(const QWidget& widget);
QColor surface(const QWidget& widget);

// A plain-text label (server and model texts are never rich text) in a size, weight and colour.
QLabel* label(QWidget* parent, qreal scale, QFont::Weight weight = QFont::Normal);
// The text colour, kept at the terminal's minimum contrast against the surface, or against the
// background of a block tinted over it.
void setColour(QWidget& widget, const QColor& colour);
void setColour(QWidget& widget, const QColor& colour, const QColor& background);
// A symbol of the icon catalogue drawn as a label.
QLabel* symbol(QWidget* parent, const QString& symbolName, const QColor& colour, int pixels);
QProgressBar* spinner(QWidget* parent, const QString& accessibleName);
QPushButton* button(QWidget* parent, const QString& text, const QString& symbolName);
// A tooltip that shows the text as it stands.
void setPlainToolTip(QWidget& widget, const QString& text);
// Limits a wrapping label to so many lines of its font; zero lifts the limit.
void limitLines(QLabel& label, int lines);

} // namespace WaitingCardStyle

} // namespace pelicarte
