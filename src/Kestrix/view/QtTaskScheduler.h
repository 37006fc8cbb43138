#pragma once

#include "Kestrix/engine/TaskScheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>

namespace kestrix {

// The engine's scheduler on the Qt event loop of the thread that owns the context object: every
// task is a single-shot timer, so it never runs inside a feed.
class QtTaskScheduler : public TaskScheduler {
public:
    explicit QtTaskScheduler(QObject* context) : context_(context) {}
    ~QtTaskScheduler() override;
    QtTaskScheduler(const QtTaskScheduler&) = delete;
    QtTaskScheduler& operator=(const QtTaskScheduler&) = delete;

    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

private:
    QPointer<QObject> context_;
    TaskId nextId_ = 1;
    std::map<TaskId, QPointer<QTimer>> timers_;
};

} // namespace kestrix
