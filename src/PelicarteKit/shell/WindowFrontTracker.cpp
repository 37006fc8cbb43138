/*
 * Hands the stored marker to the callback from both base class hooks, placement and activation.
 */
#include "PelicarteKit/shell/WindowFrontTracker.h"

namespace pelicarte {

WindowFrontTracker::WindowFrontTracker(FrontmostWindowMarker marker, OnFront onFront,
                                       QWidget* parent)
    : WindowObservingView(parent), m_marker(std::move(marker)), m_onFront(std::move(onFront)) {
    // May already call onFront, if the parent's window is active, so marker and callback are
    // initialised first.
    followWindow();
}

void WindowFrontTracker::update(FrontmostWindowMarker marker, OnFront onFront) {
    m_marker = std::move(marker);
    m_onFront = std::move(onFront);
}

void WindowFrontTracker::placedIntoWindow(QWidget* window) {
    // A window that is already active sends no activation event for this placement.
    if (window->isActiveWindow())
        m_onFront(m_marker);
}

void WindowFrontTracker::windowActivationChanged(bool active) {
    if (active)
        m_onFront(m_marker);
}

} // namespace pelicarte
