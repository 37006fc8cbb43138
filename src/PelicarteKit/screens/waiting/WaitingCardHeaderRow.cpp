/*
 * Turns a left click or an activation key into toggleRequested() and draws the focus frame; it
 * holds no pinned state itself, so whoever receives the signal does the toggling.
 */
#include "PelicarteKit/screens/waiting/WaitingCardHeaderRow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace pelicarte {

WaitingCardHeaderRow::WaitingCardHeaderRow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void WaitingCardHeaderRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row, after dragging off it, asks for nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested();
    event->accept();
}

void WaitingCardHeaderRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT toggleRequested();
        // Returning without the base class leaves the event accepted, so the parent does not see
        // the key.
        return;
    }
    QWidget::keyPressEvent(event);
}

void WaitingCardHeaderRow::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace pelicarte
