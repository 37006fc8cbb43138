#pragma once

#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// Where a pane's output pump meets its reader thread. The pump sleeps without a timer while it
// has nothing to feed, and output that follows a keystroke ends its pause between steps, so a
// typed key's echo is fed at once while bulk output keeps the pump's pace.
class TerminalPumpWake {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The clock is read on the reader and channel threads too. Absent: the steady clock.
    explicit TerminalPumpWake(Clock clock = {});
    TerminalPumpWake(const TerminalPumpWake&) = delete;
    TerminalPumpWake& operator=(const TerminalPumpWake&) = delete;

    // GUI thread: a keystroke or a size went out; output within the view's echo window skips the
    // pump's pause.
    void noteInput();
    // Reader or channel thread: output was appended to the coalescer, or the stream ended.
    void noteOutput();
    // GUI thread, right before each drain: what was noted so far is taken by it.
    void noteDrained();
    // Any thread: ends the wait in progress and every later one at once.
    void stop();

    // GUI thread. With a pause: waits that long, or until an echo comes. Without: waits until any
    // output comes. Returns at once when output of that kind came since the last drain.
    QCoro::Task<void> wait(std::optional<std::chrono::milliseconds> pause);

private:
    using Woken = CrossThreadResult<void>;
    struct Waiter {
        std::shared_ptr<Woken> woken;
        bool anyOutput = false;
    };
    static void ring(const std::shared_ptr<Woken>& woken);

    const Clock m_clock;
    std::mutex m_lock;
    std::chrono::steady_clock::time_point m_echoUntil;
    bool m_outputSinceDrain = false;
    bool m_echoSinceDrain = false;
    bool m_stopped = false;
    std::optional<Waiter> m_waiter;
};

} // namespace pelicarte
