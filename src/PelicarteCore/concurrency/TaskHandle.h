#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace pelicarte {

// A piece of background work of a GUI-thread object: a started coroutine paired with the token
// that stops it. The owner cancels it explicitly (dropping the handle leaves the work running);
// the work sees the cancellation through its token, typically at its next cancellableSleep.
class TaskHandle {
public:
    using Body = std::function<QCoro::Task<void>(CancellationToken)>;

    TaskHandle() = default;
    // Starts body at once with a fresh token. Errors end the work quietly: a loop reports its
    // own failures, and cancellation ends it by throwing CancellationError.
    static TaskHandle start(Body body);

    void cancel() const;
    // Started and not finished yet.
    bool isRunning() const;
    const CancellationToken& cancellation() const { return m_cancellation; }

    // Cancels all work still running and runs this thread's events until that work ended or the
    // limit passed; whether it all ended. For the end of the process: a task left suspended
    // there never frees its frame.
    static bool stopAll(std::chrono::milliseconds limit);

private:
    CancellationToken m_cancellation;
    std::shared_ptr<bool> m_running = std::make_shared<bool>(false);
};

// Waits for duration on the current thread's event loop, or less when the token is cancelled
// (from the same thread); throws CancellationError once it is cancelled.
QCoro::Task<void> cancellableSleep(std::chrono::nanoseconds duration,
                                   CancellationToken cancellation);

} // namespace pelicarte
