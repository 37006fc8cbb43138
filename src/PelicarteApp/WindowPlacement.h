#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace pelicarte {

// Where a new window's frame (the window with the window manager's title bar and borders) goes
// on a screen's area.
class WindowPlacement {
public:
    // A title bar's height while no window manager's frame is known yet: the cascade's step, and
    // the room a first window keeps above it.
    static constexpr int fallbackTitleBarHeight = 28;

    // A title bar's height down and right of the last frame; the area's top-left corner when that
    // would leave the area.
    static QRect cascaded(const QRect& last, QSize frame, const QRect& area, int step);
    // No larger than the area, unless the smallest frame is, and moved inside it, its top-left
    // corner first.
    static QRect keptWithin(QRect frame, const QRect& area, QSize smallest);
    // What the window manager adds around the shown window; none before it is framed.
    static QMargins frameMargins(const QWidget& window);
};

} // namespace pelicarte
