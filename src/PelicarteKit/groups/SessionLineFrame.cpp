#include "PelicarteKit/groups/SessionLineFrame.h"

#include "PelicarteKit/groups/SingleOrDoubleClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace pelicarte {

SessionLineFrame::SessionLineFrame(QWidget* parent)
    : QFrame(parent), m_clicks(new SingleOrDoubleClick(
                          [this] { Q_EMIT clicked(QApplication::queryKeyboardModifiers()); },
                          [this] { Q_EMIT doubleClicked(); }, this)) {
    setFocusPolicy(Qt::StrongFocus);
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
    std::unique_ptr<QMimeData> payload = dragData();
    if (!payload)
        return;
    m_dragged = true;
    auto* const drag = new QDrag(this);
    drag->setMimeData(payload.release());
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
}

QPoint SessionLineFrame::keyboardMenuPosition() const {
    return mapToGlobal(QPoint(width() / 3, height() / 2));
}

void SessionLineFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        Q_EMIT menuRequested(keyboardMenuPosition());
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        keyActivated(event->modifiers());
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void SessionLineFrame::contextMenuEvent(QContextMenuEvent* event) {
    Q_EMIT menuRequested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                     : keyboardMenuPosition());
}

} // namespace pelicarte
