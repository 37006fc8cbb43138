/*
 * Turns a timer's timeout or destruction into one queued resumption of the waiting coroutine. The
 * handlers share a Wait record and hold it weakly, so they do nothing once the awaiter is gone.
 */
#include "PelicarteCore/concurrency/TimerTimeout.h"

#include "PelicarteCore/concurrency/CancellationToken.h"

namespace pelicarte {

TimerTimeout::TimerTimeout(QTimer& timer) : m_timer(&timer) {}

TimerTimeout::~TimerTimeout() {
    QObject::disconnect(m_timeout);
    QObject::disconnect(m_destroyed);
}

void TimerTimeout::await_suspend(std::coroutine_handle<> waiting) {
    m_wait->waiting = waiting;
    const std::weak_ptr<Wait> wait = m_wait;
    m_timeout = QObject::connect(
        m_timer.data(), &QTimer::timeout, m_timer.data(),
        [wait] {
            if (const auto alive = wait.lock()) {
                alive->timedOut = true;
                resumeSoon(wait);
            }
        },
        Qt::SingleShotConnection);
    m_destroyed = QObject::connect(m_timer.data(), &QObject::destroyed, [wait] {
        // A timer destroyed after firing has its resumption queued already.
        if (const auto alive = wait.lock(); alive && !alive->timedOut)
            resumeSoon(wait);
    });
}

// Also reached without suspending when the timer was gone before the await; timedOut is then still
// false, so that throws too.
void TimerTimeout::await_resume() const {
    if (!m_wait->timedOut)
        throw CancellationError();
}

void TimerTimeout::resumeSoon(std::weak_ptr<Wait> wait) {
    // Resuming from a fresh event keeps the coroutine out of the timer's signal and destructor.
    QTimer::singleShot(0, [wait = std::move(wait)] {
        // Checked again here, since the awaiter may have gone while the event was queued.
        if (const auto alive = wait.lock())
            if (const auto waiting = std::exchange(alive->waiting, {}))
                waiting.resume();
    });
}

} // namespace pelicarte
