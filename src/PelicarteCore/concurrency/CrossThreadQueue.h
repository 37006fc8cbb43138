#pragma once

#include "PelicarteCore/concurrency/AwaitingThread.h"

#include <coroutine>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace pelicarte {

// Values that other threads put in, in order, and one coroutine takes out one at a time,
// resuming on its own thread. Shared through std::shared_ptr between the producers and the
// coroutine; after close() the coroutine takes what is left, then none.
template <typename T> class CrossThreadQueue {
public:
    void push(T value) {
        std::unique_lock guard(m_lock);
        if (m_closed)
            return;
        m_values.push_back(std::move(value));
        wake(guard);
    }

    void close() {
        std::unique_lock guard(m_lock);
        m_closed = true;
        wake(guard);
    }

    // co_await queue->next(): the next value, or none once the queue is closed and empty.
    class Awaiter {
    public:
        explicit Awaiter(CrossThreadQueue& queue) : m_queue(queue) {}
        bool await_ready() const {
            const std::lock_guard guard(m_queue.m_lock);
            return m_queue.ready();
        }
        bool await_suspend(std::coroutine_handle<> handle) {
            const std::lock_guard guard(m_queue.m_lock);
            if (m_queue.ready())
                return false;
            m_queue.m_waiter = handle;
            m_queue.m_waiterThread = AwaitingThread::current();
            return true;
        }
        std::optional<T> await_resume() {
            const std::lock_guard guard(m_queue.m_lock);
            if (m_queue.m_values.empty())
                return std::nullopt;
            T value = std::move(m_queue.m_values.front());
            m_queue.m_values.pop_front();
            return value;
        }

    private:
        CrossThreadQueue& m_queue;
    };
    Awaiter next() { return Awaiter(*this); }

private:
    bool ready() const { return m_closed || !m_values.empty(); }

    void wake(std::unique_lock<std::mutex>& guard) {
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr);
        const AwaitingThread thread = m_waiterThread;
        guard.unlock();
        if (waiter)
            thread.resume(waiter);
    }

    mutable std::mutex m_lock;
    std::deque<T> m_values;
    bool m_closed = false;
    std::coroutine_handle<> m_waiter;
    AwaitingThread m_waiterThread;
};

} // namespace pelicarte
