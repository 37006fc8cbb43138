#pragma once

#include "PelicarteCore/model/TerminalTheme.h"

#include <QColor>

namespace pelicarte::TerminalThemePalette {

// The two colours every terminal theme is drawn in, fully opaque.
QColor background(TerminalTheme theme);
QColor foreground(TerminalTheme theme);

} // namespace pelicarte::TerminalThemePalette
