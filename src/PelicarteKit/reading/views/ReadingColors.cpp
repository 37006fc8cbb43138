/*
 * Picks each overlay colour from a light/dark flag with no stored state, so a caller has to ask
 * again when the appearance changes; translucent results blend with whatever is painted beneath
 * them.
 */
#include "PelicarteKit/reading/views/ReadingColors.h"

namespace pelicarte {

QColor ReadingColors::background(bool isLight) {
    return isLight ? QColor::fromRgbF(0.97f, 0.97f, 0.97f) : QColor(Qt::black);
}

QColor ReadingColors::primaryText(bool isLight) {
    return isLight ? QColor(Qt::black) : QColor(Qt::white);
}

QColor ReadingColors::secondaryText(bool isLight) {
    return isLight ? QColor(60, 60, 67, 153) : QColor(235, 235, 245, 153);
}

QColor ReadingColors::placeholderText(bool isLight) {
    return isLight ? QColor(110, 110, 116) : QColor(160, 160, 166);
}

QColor ReadingColors::secondaryFill(bool isLight, qreal lightOpacity, qreal darkOpacity) {
    // The same grey serves both appearances and just the opacity differs: with 0.1 and 0.2, light
    // gets alpha 0.1 and dark 0.2.
    return withOpacity(QColor(142, 142, 147), isLight ? lightOpacity : darkOpacity);
}

QColor ReadingColors::thinMaterial(bool isLight) {
    return isLight ? QColor(255, 255, 255, 190) : QColor(44, 44, 46, 190);
}

QColor ReadingColors::systemOrange(bool isLight) {
    return isLight ? QColor(255, 149, 0) : QColor(255, 159, 10);
}

QColor ReadingColors::parseFailureAccent(bool isLight) {
    return isLight ? systemOrange(true) : QColor::fromRgbF(1.0f, 0.72f, 0.35f);
}

// Works on its own copy, so the caller's colour keeps its alpha; the given opacity replaces the
// old alpha and does not multiply it.
QColor ReadingColors::withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace pelicarte
