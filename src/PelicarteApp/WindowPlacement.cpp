#include "PelicarteApp/WindowPlacement.h"

#include <QWidget>

#include <algorithm>

namespace pelicarte {

QRect WindowPlacement::cascaded(const QRect& last, QSize frame, const QRect& area, int step) {
    QRect next(last.topLeft() + QPoint(step, step), frame);
    if (!area.contains(next))
        next.moveTopLeft(area.topLeft());
    return next;
}

QRect WindowPlacement::keptWithin(QRect frame, const QRect& area, QSize smallest) {
    frame.setSize(frame.size().boundedTo(area.size()).expandedTo(smallest));
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

QMargins WindowPlacement::frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

} // namespace pelicarte
