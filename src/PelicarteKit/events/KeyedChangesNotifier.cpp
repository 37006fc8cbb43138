/*
 * Folds the delivery requests of one turn into a single queued call.
 */
#include "PelicarteKit/events/KeyedChangesNotifier.h"

#include <QMetaObject>

namespace pelicarte {

void KeyedChangesNotifier::scheduleDelivery() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before delivering, so a note made by a handler queues another delivery.
            m_scheduled = false;
            deliverNoted();
        },
        Qt::QueuedConnection);
}

} // namespace pelicarte
