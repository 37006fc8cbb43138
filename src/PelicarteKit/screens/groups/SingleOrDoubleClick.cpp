/*
 * Qt reports a double click as release, double-click, release. The first release runs the single
 * action or starts the timer, and doubleClicked() has the second one ignored.
 */
#include "PelicarteKit/screens/groups/SingleOrDoubleClick.h"

#include <QApplication>

namespace pelicarte {

SingleOrDoubleClick::SingleOrDoubleClick(std::function<void()> single, std::function<void()> twice,
                                         QObject* parent, std::function<Timing()> timing)
    : QObject(parent), m_single(std::move(single)), m_double(std::move(twice)),
      m_timing(std::move(timing)) {
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] { m_single(); });
}

void SingleOrDoubleClick::released() {
    // The release that ends a double click arrives after doubleClicked(): it starts nothing.
    if (m_swallowNextRelease) {
        m_swallowNextRelease = false;
        return;
    }
    if (m_timing() == Timing::atOnce)
        m_single();
    else
        m_wait.start(QApplication::doubleClickInterval());
}

void SingleOrDoubleClick::doubleClicked() {
    // When waiting, this cancels the pending single action; at once, that action has already run
    // and there is nothing to cancel.
    m_wait.stop();
    m_swallowNextRelease = true;
    m_double();
}

} // namespace pelicarte
