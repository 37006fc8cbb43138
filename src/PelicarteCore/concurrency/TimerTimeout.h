#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace pelicarte {

// Awaits the next timeout of a timer that lives on the awaiting coroutine's thread. Each co_await
// resumes once, from the event loop: never inside the timer's signal or destructor, and never
// after the awaiting frame was destroyed. A timer destroyed before it fires ends the wait with
// CancellationError.
class TimerTimeout {
public:
    explicit TimerTimeout(QTimer& timer);
    ~TimerTimeout();
    // Movable only before it is awaited (the compiler may move the awaiter into the frame).
    TimerTimeout(TimerTimeout&&) = default;
    TimerTimeout& operator=(TimerTimeout&&) = delete;

    bool await_ready() const noexcept { return m_timer.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const;

private:
    struct Wait {
        std::coroutine_handle<> waiting;
        bool timedOut = false;
    };
    static void resumeSoon(std::weak_ptr<Wait> wait);

    QPointer<QTimer> m_timer;
    std::shared_ptr<Wait> m_wait = std::make_shared<Wait>();
    QMetaObject::Connection m_timeout;
    QMetaObject::Connection m_destroyed;
};

} // namespace pelicarte
