/*
 * Collapses any number of schedule() calls into one zero-delay timer.
 */
#include "PelicarteKit/sidebar/SidebarRefresh.h"

#include <QTimer>

namespace pelicarte {

SidebarRefresh::SidebarRefresh(std::function<void()> rebuild, QObject* parent)
    : QObject(parent), m_rebuild(std::move(rebuild)) {}

void SidebarRefresh::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change made during it schedules another one.
        m_pending = false;
        m_rebuild();
    });
}

} // namespace pelicarte
