#pragma once

#include <functional>
#include <memory>

namespace pelicarte {

// A deadline action that has been scheduled; cancel keeps it from running if it has not started.
class SystemCommandScheduledAction {
public:
    virtual ~SystemCommandScheduledAction() = default;
    virtual void cancel() = 0;
};

// Runs an action once after a number of seconds, on any thread.
class SystemCommandDeadlineScheduling {
public:
    virtual ~SystemCommandDeadlineScheduling() = default;
    virtual std::shared_ptr<SystemCommandScheduledAction>
    schedule(double seconds, std::function<void()> action) = 0;
};

// The production scheduler: one shared timer thread for every deadline of the process.
class DispatchSystemCommandScheduler : public SystemCommandDeadlineScheduling {
public:
    std::shared_ptr<SystemCommandScheduledAction> schedule(double seconds,
                                                           std::function<void()> action) override;
};

} // namespace pelicarte
