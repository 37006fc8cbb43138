/*
 * Derives fonts and colours from what the caller passes in, a base font or a palette, and holds no
 * state. Fonts are scaled by ratios to a body size of 13, and the text colours are the palette's
 * WindowText with less alpha.
 */
#include "PelicarteKit/agents/views/DispatchStyle.h"

#include <QLabel>
#include <QPalette>

namespace pelicarte::DispatchStyle {

namespace {

// Sizes relative to body text; the captions a step larger than the platform's, whose body text is
// larger than the desktop's.
qreal dispatchStyleScale(TextStyle style) {
    switch (style) {
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 12.0 / 13.0;
    case TextStyle::caption:
        return 11.0 / 13.0;
    case TextStyle::caption2:
        return 10.0 / 13.0;
    }
    return 1.0;
}

QColor dispatchTextAt(const QPalette& palette, qreal opacity) {
    QColor color = palette.color(QPalette::WindowText);
    // Multiplies the alpha already there, so a translucent text colour gets fainter still:
    // secondary at 0.25 on an opaque colour gives 0.1375.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

// A font sized in pixels reports a point size of -1, so it is scaled by pixels, never below 1. A
// 13 point body gives an 11 point caption.
QFont font(const QFont& body, TextStyle style, QFont::Weight weight) {
    QFont styled = body;
    if (body.pointSizeF() > 0)
        styled.setPointSizeF(body.pointSizeF() * dispatchStyleScale(style));
    else
        styled.setPixelSize(qMax(1, qRound(body.pixelSize() * dispatchStyleScale(style))));
    styled.setWeight(weight);
    return styled;
}

QColor secondary(const QPalette& palette, qreal opacity) {
    return dispatchTextAt(palette, 0.55 * opacity);
}

QColor tertiary(const QPalette& palette) {
    return dispatchTextAt(palette, 0.35);
}

QColor red() {
    return {255, 59, 48};
}

QColor orange() {
    return {255, 149, 0};
}

QColor green(qreal opacity) {
    QColor color(52, 199, 89);
    color.setAlphaF(float(opacity));
    return color;
}

// Scales the label's current font, so a second callout call would shrink 13 points to 12 and then
// to about 11.
void applyText(QLabel& label, TextStyle style, const QColor& color, QFont::Weight weight) {
    label.setFont(font(label.font(), style, weight));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace pelicarte::DispatchStyle
