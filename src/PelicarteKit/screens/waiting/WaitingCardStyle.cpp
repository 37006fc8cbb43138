/*
 * Gives the waiting card's widgets shared colours, labels and small controls. The neutral colours
 * derive from a widget's palette, and setColour() passes each text colour through readableText()
 * together with the background it will sit on. Callers that draw on something other than the
 * card's surface give that background themselves.
 */
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/PresentedText.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "Kestrix/view/ColorConversions.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

namespace pelicarte {

QColor WaitingCardStyle::purple() {
    return QColor(0xAF, 0x52, 0xDE);
}

QColor WaitingCardStyle::orange() {
    return QColor(0xFF, 0x95, 0x00);
}

QColor WaitingCardStyle::green() {
    return QColor(0x34, 0xC7, 0x59);
}

QColor WaitingCardStyle::secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

QColor WaitingCardStyle::tertiary(const QWidget& widget) {
    QColor faint = secondary(widget);
    // Replaces the alpha the palette colour had instead of scaling it.
    faint.setAlphaF(0.7);
    return faint;
}

QColor WaitingCardStyle::cardFill(const QWidget& widget) {
    QColor fill = secondary(widget);
    fill.setAlphaF(0.06);
    return fill;
}

// The card's faint fill laid over the window colour, which is what text on a card is seen against.
QColor WaitingCardStyle::surface(const QWidget& widget) {
    return kestrix::ColorConversions::over(cardFill(widget),
                                           widget.palette().color(QPalette::Window));
}

QLabel* WaitingCardStyle::label(QWidget* parent, qreal scale, QFont::Weight weight) {
    return SteeringViewStyle::text(QString(), scale, parent, weight);
}

void WaitingCardStyle::setColour(QWidget& widget, const QColor& colour) {
    setColour(widget, colour, surface(widget));
}

void WaitingCardStyle::setColour(QWidget& widget, const QColor& colour, const QColor& background) {
    const QColor readable = kestrix::ColorConversions::readableText(colour, background);
    QPalette colours = widget.palette();
    // Labels draw with WindowText and buttons with ButtonText, so both are set. PlaceholderText is
    // left alone, so secondary() and surface() give the same result after a recolouring.
    colours.setColor(QPalette::WindowText, readable);
    colours.setColor(QPalette::ButtonText, readable);
    widget.setPalette(colours);
}

QLabel* WaitingCardStyle::symbol(QWidget* parent, const QString& symbolName, const QColor& colour,
                                 int pixels) {
    auto* const made = new QLabel(parent);
    made->setPixmap(IconCatalogue::icon(symbolName, colour, pixels).pixmap(pixels, pixels));
    made->setFixedSize(pixels, pixels);
    return made;
}

QProgressBar* WaitingCardStyle::spinner(QWidget* parent, const QString& accessibleName) {
    auto* const made = new QProgressBar(parent);
    // Equal bounds of zero turn the bar into a busy indicator with no percentage.
    made->setRange(0, 0);
    made->setTextVisible(false);
    made->setFixedSize(28, 6);
    made->setAccessibleName(accessibleName);
    // Hidden explicitly, so showing the parent does not bring it up; it needs its own
    // setVisible(true).
    made->hide();
    return made;
}

QPushButton* WaitingCardStyle::button(QWidget* parent, const QString& text,
                                      const QString& symbolName) {
    auto* const made = new QPushButton(text, parent);
    made->setIcon(IconCatalogue::icon(symbolName, parent->palette().color(QPalette::ButtonText)));
    made->setAccessibleName(text);
    return made;
}

void WaitingCardStyle::setPlainToolTip(QWidget& widget, const QString& text) {
    PresentedText::setToolTip(widget, text);
}

// Caps the height once from the current font: a line spacing of 16 and 3 lines give 50 pixels,
// with 2 spare. Zero or fewer lines lift the cap.
void WaitingCardStyle::limitLines(QLabel& label, int lines) {
    label.setMaximumHeight(lines > 0 ? label.fontMetrics().lineSpacing() * lines + 2
                                     : QWIDGETSIZE_MAX);
}

} // namespace pelicarte
