#pragma once

#include "PelicarteCore/model/TerminalTheme.h"

#include <QImage>
#include <QSizeF>

namespace pelicarte::TerminalThemeSwatch {

// The sample of a theme in the Theme menu: a rounded rectangle in the theme's background with a
// bar of its foreground, drawn at twice the point size (the image's device pixel ratio is 2).
// An image that cannot be made gives a null image.
QImage image(TerminalTheme theme, QSizeF size);

} // namespace pelicarte::TerminalThemeSwatch
