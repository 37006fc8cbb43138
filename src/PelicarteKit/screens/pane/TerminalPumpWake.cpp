/*
 * Passes wake-ups from the reader thread to the one waiting pump through flags and a waiter slot
 * under a single mutex. wait checks the flags and registers under one lock, so output that lands
 * just before it is not slept through. noteDrained has to come before the drain: clearing the
 * flags afterwards could erase the note of output the drain missed.
 */
#include "PelicarteKit/screens/pane/TerminalPumpWake.h"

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
    std::shared_ptr<Woken> waiting;
    {
        const std::lock_guard guard(m_lock);
        const bool echo = now < m_echoUntil;
        m_outputSinceDrain = true;
        m_echoSinceDrain = m_echoSinceDrain || echo;
        // During a pause anyOutput is false, so output outside the echo window leaves the waiter
        // to its timer.
        if (m_waiter && (m_waiter->anyOutput || echo))
            waiting = std::exchange(m_waiter, std::nullopt)->woken;
    }
    // Rung outside the lock, which the resumed wait takes again.
    ring(waiting);
}

void TerminalPumpWake::noteDrained() {
    const std::lock_guard guard(m_lock);
    m_outputSinceDrain = false;
    m_echoSinceDrain = false;
}

void TerminalPumpWake::stop() {
    std::shared_ptr<Woken> waiting;
    {
        const std::lock_guard guard(m_lock);
        m_stopped = true;
        if (m_waiter)
            waiting = std::exchange(m_waiter, std::nullopt)->woken;
    }
    ring(waiting);
}

// The waiting pump resumes from one event posted to its thread: no timer to start there first.
void TerminalPumpWake::ring(const std::shared_ptr<Woken>& woken) {
    if (woken)
        woken->deliverValue();
}

QCoro::Task<void> TerminalPumpWake::wait(std::optional<std::chrono::milliseconds> pause) {
    const auto woken = std::make_shared<Woken>();
    {
        const std::lock_guard guard(m_lock);
        if (m_stopped || m_echoSinceDrain || (!pause && m_outputSinceDrain))
            co_return;
        m_waiter = Waiter{woken, !pause};
    }
    // The pause's end is a delivery like any other; whichever comes first wins.
    QTimer pauseEnd;
    if (pause) {
        pauseEnd.setSingleShot(true);
        QObject::connect(&pauseEnd, &QTimer::timeout, [woken] { woken->deliverValue(); });
        // A pause of 0 ms still passes through the event loop.
        pauseEnd.start(*pause);
    }
    co_await woken->value();
    const std::lock_guard guard(m_lock);
    // After a timeout the slot still holds this waiter; noteOutput and stop have already emptied
    // it.
    if (m_waiter && m_waiter->woken == woken)
        m_waiter.reset();
}

} // namespace pelicarte
