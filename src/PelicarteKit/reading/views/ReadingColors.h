#pragma once

#include <QColor>

namespace pelicarte {

// The readable overlay's colours by appearance.
struct ReadingColors {
    static QColor background(bool isLight);
    static QColor primaryText(bool isLight);
    static QColor secondaryText(bool isLight);
    // Hint text on the composer's field: the secondary colour, opaque and dark (or light) enough
    // to read at 4.5:1 on the field's fill.
    static QColor placeholderText(bool isLight);
    // The secondary colour at an opacity, as strips and rows fill with it.
    static QColor secondaryFill(bool isLight, qreal lightOpacity, qreal darkOpacity);
    // A veil over the background, as the header and notices lie on.
    static QColor thinMaterial(bool isLight);
    static QColor systemOrange(bool isLight);
    // The parse-failure banner's accent.
    static QColor parseFailureAccent(bool isLight);
    static QColor withOpacity(QColor colour, qreal opacity);
};

} // namespace pelicarte
