/*
 * Draws a catalogue glyph as label text in the catalogue's font, coloured through the label's own
 * palette.
 */
#include "PelicarteKit/screens/waiting/SymbolGlyph.h"

#include "PelicarteKit/icons/IconCatalogue.h"

namespace pelicarte {

SymbolGlyph::SymbolGlyph(const QString& symbolName, qreal pixelSize, const QColor& color,
                         QWidget* parent)
    : QLabel(IconCatalogue::glyph(symbolName), parent) {
    setTextFormat(Qt::PlainText);
    setFont(IconCatalogue::font(pixelSize));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
    // Inside a button a label would draw in the button's text role.
    setForegroundRole(QPalette::WindowText);
}

QFont SymbolGlyph::scaledFont(QFont font, qreal scale, int weight) {
    // Expects a font sized in points: pointSizeF() is -1 for one sized in pixels, which leaves
    // nothing meaningful to scale.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace pelicarte
