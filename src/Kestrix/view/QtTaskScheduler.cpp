/*
 * Runs each task from a single-shot QTimer and maps its id to that timer until it fires or is
 * cancelled.
 */
#include "Kestrix/view/QtTaskScheduler.h"

namespace kestrix {

QtTaskScheduler::~QtTaskScheduler() {
    // A timer already destroyed with its context reads as null here, and deleting null does
    // nothing.
    for (auto& [id, timer] : timers_) {
        delete timer.data();
    }
}

TaskScheduler::TaskId QtTaskScheduler::schedule(std::chrono::milliseconds delay,
                                                std::function<void()> task) {
    const TaskId id = nextId_++;
    auto* timer = new QTimer(context_.data());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
        // Erased before the task runs, so cancelling its own id from within the task finds
        // nothing. The timer is still emitting, hence deleteLater().
        timers_.erase(id);
        timer->deleteLater();
        task();
    });
    timers_[id] = timer;
    timer->start(delay);
    return id;
}

void QtTaskScheduler::cancel(TaskId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    delete it->second.data();
    timers_.erase(it);
}

} // namespace kestrix
