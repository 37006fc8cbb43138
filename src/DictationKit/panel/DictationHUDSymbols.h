#pragma once

#include <QColor>
#include <QPixmap>

namespace dictation {

// The panel's symbols, drawn here: the library sits below the application's icon catalogue.
namespace DictationHUDSymbols {

enum class Symbol { waveformCircle, hourglassCircle, xmarkCircle, textBubble, clock };

// The symbol in the colour, size pixels square at the device pixel ratio.
QPixmap draw(Symbol symbol, const QColor& color, int size, qreal devicePixelRatio);

} // namespace DictationHUDSymbols
} // namespace dictation
