/*
 * Forwards the window's active state to a callback, which must hold a function because both
 * overrides call it unchecked.
 */
#include "PelicarteKit/shell/KeyWindowTracker.h"

namespace pelicarte {

KeyWindowTracker::KeyWindowTracker(OnChange onChange, QWidget* parent)
    : WindowObservingView(parent), m_onChange(std::move(onChange)) {
    // By now m_onChange is set and virtual calls reach this class's overrides.
    followWindow();
}

void KeyWindowTracker::update(OnChange onChange) {
    m_onChange = std::move(onChange);
}

void KeyWindowTracker::placedIntoWindow(QWidget* window) {
    m_onChange(window->isActiveWindow());
}

void KeyWindowTracker::windowActivationChanged(bool active) {
    m_onChange(active);
}

} // namespace pelicarte
