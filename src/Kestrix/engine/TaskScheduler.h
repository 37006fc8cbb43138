#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kestrix {

// Runs work later on the terminal's own thread, never in the middle of a feed. The host supplies
// one (a Qt timer in the view); tests drive a manual one.
class TaskScheduler {
public:
    using TaskId = uint64_t;

    virtual ~TaskScheduler() = default;
    virtual TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Cancelling a task that already ran or was cancelled does nothing.
    virtual void cancel(TaskId id) = 0;
};

} // namespace kestrix
