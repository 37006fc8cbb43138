/*
 * Turns keys and context-menu events into a subclass's keyActivated or a menuRequested signal with
 * a global position. Keys it has no use for go on to QFrame.
 */
#include "PelicarteKit/screens/groups/SidebarRowFrame.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace pelicarte {

SidebarRowFrame::SidebarRowFrame(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

QPoint SidebarRowFrame::keyboardMenuPosition() const {
    // A keyboard request has no pointer position, so the menu opens inside the row: at (100, 20)
    // in one of 300 by 40.
    return mapToGlobal(QPoint(width() / 3, height() / 2));
}

void SidebarRowFrame::keyPressEvent(QKeyEvent* event) {
    // F10 needs Shift alone; with Ctrl held too it falls to the default case.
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

void SidebarRowFrame::contextMenuEvent(QContextMenuEvent* event) {
    Q_EMIT menuRequested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                     : keyboardMenuPosition());
}

} // namespace pelicarte
