/*
 * Lets a coroutine sleep between drains and wakes it early when output arrives. The waiter and the
 * flags sit behind one lock, as input, output and waiting may come from different threads. Whoever
 * takes the waiter out under the lock wakes it, after letting the lock go, by restarting its timer
 * at zero.
 */
#include "PelicarteKit/pane/TerminalPumpWake.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include "Kestrix/view/TerminalView.h"

#include <QTimer>

namespace pelicarte {

TerminalPumpWake::TerminalPumpWake(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

void TerminalPumpWake::noteInput() {
    const auto until = m_clock() + kestrix::TerminalView::echoWindow;
    const std::lock_guard guard(m_lock);
    m_echoUntil = until;
}

void TerminalPumpWake::noteOutput() {
    const auto now = m_clock();
    std::weak_ptr<QTimer> waiting;
    {
        const std::lock_guard guard(m_lock);
        const bool echo = now < m_echoUntil;
        m_outputSinceDrain = true;
        // Sticky until the next drain: an echo noted while nobody waits makes the next wait return
        // at once.
        m_echoSinceDrain = m_echoSinceDrain || echo;
        if (m_waiter && (m_waiter->anyOutput || echo))
            waiting = std::exchange(m_waiter, std::nullopt)->timer;
    }
    ring(waiting);
}

void TerminalPumpWake::noteDrained() {
    const std::lock_guard guard(m_lock);
    m_outputSinceDrain = false;
    m_echoSinceDrain = false;
}

void TerminalPumpWake::stop() {
    std::weak_ptr<QTimer> waiting;
    {
        const std::lock_guard guard(m_lock);
        m_stopped = true;
        if (m_waiter)
            waiting = std::exchange(m_waiter, std::nullopt)->timer;
    }
    ring(waiting);
}

// The timer lives on the pump's thread and is restarted there: a timer touched from another
// thread neither stops nor starts.
void TerminalPumpWake::ring(const std::weak_ptr<QTimer>& timer) {
    if (const auto alive = timer.lock())
        QMetaObject::invokeMethod(alive.get(), [timer] {
            if (const auto own = timer.lock())
                own->start(0);
        });
}

QCoro::Task<void> TerminalPumpWake::wait(std::optional<std::chrono::milliseconds> pause) {
    const auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    {
        const std::lock_guard guard(m_lock);
        // Without a pause any undrained output ends the wait; with one only an echo or a stop
        // does, so other output waits until the pause runs out.
        if (m_stopped || m_echoSinceDrain || (!pause && m_outputSinceDrain))
            co_return;
        m_waiter = Waiter{timer, !pause};
    }
    if (pause)
        timer->start(*pause);
    co_await TimerTimeout(*timer);
    const std::lock_guard guard(m_lock);
    // A wait that ended by its own timeout withdraws its waiter; the comparison spares one that a
    // later wait has put in its place.
    if (m_waiter && m_waiter->timer.lock() == timer)
        m_waiter.reset();
}

} // namespace pelicarte
