/*
 * Derives the settings pages' fonts, colours and ready-made labels from a body font, a palette and
 * fixed colour values. font() is the centre of the text side: label() applies it to the label's
 * own font, and pixelSize() to the application's. Labels and symbols are given to the parent
 * passed in, which then owns them.
 */
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>

namespace pelicarte::SettingsStyle {

namespace {

// Sizes relative to body text of 13.
qreal settingsStyleScale(TextStyle style) {
    switch (style) {
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    case TextStyle::callout:
        return 12.0 / 13.0;
    case TextStyle::caption:
        return 10.0 / 13.0;
    }
    // Reached only by a value outside the enum; the text then keeps the body size.
    return 1.0;
}

} // namespace

QFont font(const QFont& body, TextStyle style, QFont::Weight weight) {
    QFont styled = body;
    // A font set in pixels reports a point size of -1, so it is scaled in pixels, rounded and kept
    // at 1 or more. A body of 26 pixels gives a callout of 24; a body of 13 points gives a title2
    // of 17.
    if (body.pointSizeF() > 0)
        styled.setPointSizeF(body.pointSizeF() * settingsStyleScale(style));
    else
        styled.setPixelSize(qMax(1, qRound(body.pixelSize() * settingsStyleScale(style))));
    styled.setWeight(weight);
    return styled;
}

int pixelSize(TextStyle style) {
    // QFontInfo gives the size of the font actually matched, in pixels even when the application
    // font is set in points.
    return QFontInfo(font(QApplication::font(), style)).pixelSize();
}

QColor secondary(const QPalette& palette, qreal opacity) {
    return withOpacity(palette.color(QPalette::PlaceholderText), opacity);
}

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies instead of replacing, so a colour already at 0.5 with an opacity of 0.5 ends at
    // 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// This and the colours below are constants, the same under a light or a dark palette.
QColor red() {
    return {255, 59, 48};
}
QColor orange() {
    return {255, 149, 0};
}
QColor green() {
    return {52, 199, 89};
}
QColor blue() {
    return {0, 122, 255};
}
QColor purple() {
    return {175, 82, 222};
}
QColor yellow() {
    return {255, 204, 0};
}
QColor gray() {
    return {142, 142, 147};
}
QColor teal() {
    return {48, 176, 199};
}
QColor cyan() {
    return {50, 173, 230};
}
QColor pink() {
    return {255, 45, 85};
}
QColor indigo() {
    return {88, 86, 214};
}

QLabel* label(const QString& text, TextStyle style, QFont::Weight weight, const QColor& color,
              QWidget* parent, bool wraps) {
    auto* const made = new QLabel(text, parent);
    made->setFont(font(made->font(), style, weight));
    // Text that looks like markup is shown as written instead of being detected as rich text.
    made->setTextFormat(Qt::PlainText);
    // A wrapped label may be given more height than its lines: they stay at its top.
    made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = made->palette();
    // Only this label's text role changes; its other palette roles stay.
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    if (wraps) {
        made->setWordWrap(true);
        // A policy set by hand drops the word wrap's height-for-width: without it a page taller
        // than its scroll area squeezes the label to fewer lines than its text needs.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        made->setSizePolicy(policy);
    }
    return made;
}

QLabel* symbol(const QString& symbolName, const QColor& color, int pixelSize, QWidget* parent) {
    auto* const made = new QLabel(parent);
    // The colour is drawn into the pixmap, so a later palette change doesn't recolour the symbol.
    made->setPixmap(IconCatalogue::icon(symbolName, color, pixelSize).pixmap(pixelSize, pixelSize));
    made->setFixedSize(pixelSize, pixelSize);
    made->setAccessibleName(symbolName);
    return made;
}

} // namespace pelicarte::SettingsStyle
