/*
 * Sorts a row's mouse events into clicks, double clicks and drags. A press arms the drag gesture,
 * moves may start it, and a left release reaches the click timing only if nothing was dragged and
 * the pointer is still inside the row.
 */
#include "PelicarteKit/screens/groups/SessionLineFrame.h"

#include "PelicarteKit/screens/groups/SingleOrDoubleClick.h"

#include <QMimeData>
#include <QMouseEvent>

namespace pelicarte {

SessionLineFrame::SessionLineFrame(QWidget* parent, SingleOrDoubleClick::Timing timing)
    : SidebarRowFrame(parent), m_timing(timing),
      m_clicks(new SingleOrDoubleClick([this] { Q_EMIT clicked(m_releaseModifiers); },
                                       [this] { Q_EMIT doubleClicked(); }, this,
                                       [this] { return clickTiming(); })) {
    setCursor(Qt::PointingHandCursor);
}

QString SessionLineFrame::ownWindowHint() {
    return tr("Double-click or Ctrl+click to open it in its own window");
}

void SessionLineFrame::mousePressEvent(QMouseEvent* event) {
    m_drag.pressed(*event);
    QFrame::mousePressEvent(event);
}

void SessionLineFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag.moved(*this, *event, [this] { return dragData(); }))
        QFrame::mouseMoveEvent(event);
}

void SessionLineFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_drag.dragged() &&
        rect().contains(event->position().toPoint())) {
        // Stored before released(), which may act at once or after a wait: the single-click
        // callback reads this field, so it still sends the modifiers held at the release.
        m_releaseModifiers = event->modifiers();
        m_clicks->released();
    }
    m_drag.released();
    QFrame::mouseReleaseEvent(event);
}

void SessionLineFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_clicks->doubleClicked();
}

} // namespace pelicarte
