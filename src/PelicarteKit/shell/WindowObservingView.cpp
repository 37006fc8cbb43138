/*
 * Keeps an event filter on the parent's top-level window and turns that window's activation events
 * into calls of the subclass hooks. Each move goes through followWindow(), which changes the
 * filter over before it announces the new window.
 */
#include "PelicarteKit/shell/WindowObservingView.h"

#include <QEvent>

namespace pelicarte {

WindowObservingView::WindowObservingView(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

WindowObservingView::~WindowObservingView() {
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowObservingView::event(QEvent* event) {
    // When an ancestor is moved, this view gets no ParentChange of its own; the Show that follows
    // reveals the new window.
    const bool moved = event->type() == QEvent::ParentChange ||
                       (event->type() == QEvent::Show && window() != m_window);
    if (moved)
        followWindow();
    return QWidget::event(event);
}

bool WindowObservingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate)
            windowActivationChanged(true);
        else if (event->type() == QEvent::WindowDeactivate)
            windowActivationChanged(false);
    }
    return QWidget::eventFilter(watched, event);
}

void WindowObservingView::followWindow() {
    // Asks the parent, as a widget without one is its own window.
    QWidget* const window = parentWidget() ? parentWidget()->window() : nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    placedIntoWindow(window);
}

} // namespace pelicarte
