#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace pelicarte {

// One action waiting for its time.
class DelayedAction {
public:
    virtual ~DelayedAction() = default;
    // Keeps the action from running; nothing when it ran already.
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// Runs actions once after a delay on the GUI thread, each bound to a context object: an action
// whose context is gone never runs. Tests put a clock of their own in place of the timers.
class DelayedActionScheduling {
public:
    virtual ~DelayedActionScheduling() = default;
    virtual std::shared_ptr<DelayedAction>
    schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) = 0;

    // The event loop's timers.
    static DelayedActionScheduling& timers();
};

} // namespace pelicarte
