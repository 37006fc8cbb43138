/*
 * Sorts the left button's events on a row into click, double click and drag. A press notes its
 * position; a move far enough from it starts the drag, and a release inside the row goes to
 * m_clicks, which decides when the clicked or doubleClicked signal is sent.
 */
#include "PelicarteKit/groups/SessionLineFrame.h"

#include "PelicarteKit/groups/SingleOrDoubleClick.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace pelicarte {

SessionLineFrame::SessionLineFrame(QWidget* parent)
    : SidebarRowFrame(parent), m_clicks(new SingleOrDoubleClick(
                          [this] { Q_EMIT clicked(QApplication::queryKeyboardModifiers()); },
                          [this] { Q_EMIT doubleClicked(); }, this)) {
    setCursor(Qt::PointingHandCursor);
}

void SessionLineFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position().toPoint();
        m_dragged = false;
    }
    QFrame::mousePressEvent(event);
}

void SessionLineFrame::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the drag, since exec runs its own event loop and further moves must not
        // start a second one.
        m_pressedAt.reset();
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void SessionLineFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_dragged &&
        rect().contains(event->position().toPoint()))
        m_clicks->released();
    m_pressedAt.reset();
    QFrame::mouseReleaseEvent(event);
}

void SessionLineFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_clicks->doubleClicked();
}

void SessionLineFrame::startDrag() {
    // Without a payload m_dragged stays false, so the release can still count as a click.
    std::unique_ptr<QMimeData> payload = dragData();
    if (!payload)
        return;
    m_dragged = true;
    auto* const drag = new QDrag(this);
    // The drag takes ownership of the payload, hence the release.
    drag->setMimeData(payload.release());
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
}

} // namespace pelicarte
