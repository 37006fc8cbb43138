#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QMouseEvent;
class QWidget;

namespace pelicarte {

// The drag of a session's row: a left-button press on the row, then a move past the platform's
// distance, drags what the row carries (a move or an additive payload) with the row's picture.
// The mouse events are the row's own, in its coordinates.
class SessionDragGesture {
public:
    // None: the row cannot be dragged now.
    using Payload = std::function<std::unique_ptr<QMimeData>()>;

    void pressed(const QMouseEvent& event);
    // True when the move started a drag, which has ended by the time this returns.
    bool moved(QWidget& row, const QMouseEvent& event, const Payload& payload);
    void released() { m_pressedAt.reset(); }
    // The last press became a drag: its release is no click.
    bool dragged() const { return m_dragged; }

private:
    std::optional<QPoint> m_pressedAt;
    bool m_dragged = false;
};

} // namespace pelicarte
