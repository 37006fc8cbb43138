/*
 * Turns a left press and enough movement into one drag. The stored press point is what arms it: a
 * press sets it, and a drag attempt or the release clears it.
 */
#include "PelicarteKit/navigation/SessionDragGesture.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace pelicarte {

void SessionDragGesture::pressed(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return;
    m_pressedAt = event.position().toPoint();
    m_dragged = false;
}

bool SessionDragGesture::moved(QWidget& row, const QMouseEvent& event, const Payload& payload) {
    if (!m_pressedAt || !(event.buttons() & Qt::LeftButton) ||
        (event.position().toPoint() - *m_pressedAt).manhattanLength() <
            QApplication::startDragDistance())
        return false;
    // Cleared before the payload is requested, so a press that yields none does not ask again on
    // every further move.
    m_pressedAt.reset();
    std::unique_ptr<QMimeData> data = payload();
    if (!data)
        return false;
    m_dragged = true;
    auto* const drag = new QDrag(&row);
    drag->setMimeData(data.release());
    drag->setPixmap(row.grab());
    drag->exec(Qt::MoveAction);
    return true;
}

} // namespace pelicarte
