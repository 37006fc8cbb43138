/*
 * Folds a burst of model announcements into one redraw: the first queues a zero-delay timer, and
 * those that follow before it fires are dropped.
 */
#include "PelicarteKit/waiting/ModelRedraw.h"

#include "PelicarteKit/model/AppModel.h"

#include <QTimer>

namespace pelicarte {

ModelRedraw::ModelRedraw(AppModel& model, std::function<void()> redraw, QObject* owner)
    : QObject(owner), m_redraw(std::move(redraw)) {
    connect(&model, &AppModel::aboutToChange, this, &ModelRedraw::schedule);
}

void ModelRedraw::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so that a change announced while redrawing queues another
        // turn.
        m_pending = false;
        m_redraw();
    });
}

} // namespace pelicarte
