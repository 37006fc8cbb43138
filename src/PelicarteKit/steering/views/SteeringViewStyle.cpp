/*
 * Creates styled widgets and works out colours for the steering views, keeping no state between
 * calls. New widgets go under the given parent, which then owns them, and text and symbol sizes
 * come from multiplying an existing font's point size by a scale. The greys are the widget's own
 * text colour made translucent, read from its palette at the moment of the call, so a later
 * palette change needs a new call. The warning row is assembled from the symbol, text and colour
 * helpers.
 */
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace pelicarte {

QLabel* SteeringViewStyle::text(const QString& text, qreal scale, QWidget* parent,
                                QFont::Weight weight) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Relative to the font the label starts with: 10 points at a scale of 0.85 become 8.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

void SteeringViewStyle::setColour(QWidget& widget, const QColor& colour) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget.setPalette(colours);
}

QColor SteeringViewStyle::secondary(const QWidget& widget) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    // Replaces the alpha instead of multiplying it, so a widget already painted in this grey gives
    // 0.62 again, not something fainter.
    colour.setAlphaF(0.62f);
    return colour;
}

QColor SteeringViewStyle::tertiary(const QWidget& widget) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(0.42f);
    return colour;
}

QColor SteeringViewStyle::accent(const QWidget& widget) {
    return IconCatalogue::accent(widget.palette());
}

QColor SteeringViewStyle::red() {
    return QColor(255, 59, 48);
}

QColor SteeringViewStyle::orange() {
    return QColor(255, 149, 0);
}

QColor SteeringViewStyle::purple() {
    return QColor(175, 82, 222);
}

QLabel* SteeringViewStyle::symbol(const QString& name, const QColor& colour, qreal scale,
                                  QWidget* parent) {
    // The parent's font is read here, so the parent must not be null.
    QFont font = parent->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return symbolLabel(name, QFontMetrics(font).height(), colour, parent);
}

SteeringViewStyle::WarningRow SteeringViewStyle::warningRow(qreal scale, const QColor& textColour,
                                                            QWidget* parent) {
    auto* const row = new QWidget(parent);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), orange(), scale, row),
                      0, Qt::AlignTop);
    // Starts empty; the caller sets the message through the returned label.
    QLabel* const label = text({}, scale, row);
    label->setWordWrap(true);
    setColour(*label, textColour);
    layout->addWidget(label, 1);
    return {row, layout, label};
}

QProgressBar* SteeringViewStyle::spinner(const QString& accessibleName, QWidget* parent) {
    auto* const busy = new QProgressBar(parent);
    // Equal bounds of zero put a QProgressBar in its busy mode, with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(36, 8);
    busy->setAccessibleName(accessibleName);
    return busy;
}

} // namespace pelicarte
