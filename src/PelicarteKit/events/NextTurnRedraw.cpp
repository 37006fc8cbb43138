/*
 * Coalesces redraw requests behind one pending flag and a zero timer.
 */
#include "PelicarteKit/events/NextTurnRedraw.h"

#include <QTimer>

namespace pelicarte {

NextTurnRedraw::NextTurnRedraw(std::function<void()> redraw, QObject* parent)
    : QObject(parent), m_redraw(std::move(redraw)) {}

void NextTurnRedraw::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Already false when redrawNow() ran in the meantime, so the timer then does nothing.
        if (m_pending)
            redrawNow();
    });
}

void NextTurnRedraw::redrawNow() {
    // Cleared first, so a change made during the redraw can schedule another.
    m_pending = false;
    m_redraw();
}

} // namespace pelicarte
