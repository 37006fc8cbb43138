/*
 * A single-shot timer cancels the token when the deadline passes.
 */
#include "PelicarteCore/concurrency/CancellingDeadline.h"

namespace pelicarte {

CancellingDeadline::CancellingDeadline(CancellationToken token,
                                       std::chrono::milliseconds deadline) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this, token = std::move(token)] {
        // Set before cancelling, because cancel() runs its callbacks at once and they may resume
        // work that checks this flag.
        m_passed = true;
        token.cancel();
    });
    m_timer.start(deadline);
}

} // namespace pelicarte
