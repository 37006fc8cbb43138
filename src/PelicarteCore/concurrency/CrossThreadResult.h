/*
 * Passes one outcome, a value or an exception, between threads under a single mutex. Whichever
 * side comes first leaves a trace for the other: deliver() picks up the handle that suspend()
 * stored, and suspend() declines to wait once m_delivered is set. The coroutine then collects the
 * outcome through take().
 */
#pragma once

#include "PelicarteCore/concurrency/AwaitingThread.h"

#include <coroutine>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

namespace pelicarte {

// A result that one thread delivers once and one coroutine awaits, resuming on its own thread.
// Shared through std::shared_ptr between the producer and the awaiting coroutine; the first
// delivery wins and later ones are ignored.
template <typename T> class CrossThreadResult {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    template <typename... Value> bool deliverValue(Value&&... value) {
        return deliver([&] { m_value.emplace(std::forward<Value>(value)...); });
    }
    bool deliverError(std::exception_ptr error) {
        return deliver([&] { m_error = std::move(error); });
    }
    bool isDelivered() const {
        const std::lock_guard guard(m_lock);
        return m_delivered;
    }

    // co_await result->value(): the value, or the delivered error thrown.
    class Awaiter {
    public:
        explicit Awaiter(CrossThreadResult& result) : m_result(result) {}
        bool await_ready() const { return m_result.isDelivered(); }
        bool await_suspend(std::coroutine_handle<> handle) { return m_result.suspend(handle); }
        T await_resume() { return m_result.take(); }

    private:
        CrossThreadResult& m_result;
    };
    Awaiter value() { return Awaiter(*this); }

private:
    // A delivery can land between await_ready() and this call, so the flag is tested again under
    // the lock that also stores the handle; false lets the coroutine go on without suspending.
    // There is one slot: a second waiter would replace the first, which would then never be
    // resumed.
    bool suspend(std::coroutine_handle<> handle) {
        const std::lock_guard guard(m_lock);
        if (m_delivered)
            return false;
        m_waiter = handle;
        m_waiterThread = AwaitingThread::current();
        return true;
    }
    // Moves the value out, so a second await would get a moved-from value; an error can be
    // rethrown repeatedly.
    T take() {
        const std::lock_guard guard(m_lock);
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_value);
    }

    template <typename Store> bool deliver(Store store) {
        std::coroutine_handle<> waiter;
        AwaitingThread waiterThread;
        {
            const std::lock_guard guard(m_lock);
            if (m_delivered)
                return false;
            store();
            m_delivered = true;
            waiter = std::exchange(m_waiter, nullptr);
            waiterThread = m_waiterThread;
        }
        // Resumed only after the lock is released, because take() locks the same non-recursive
        // mutex.
        if (waiter)
            waiterThread.resume(waiter);
        return true;
    }

    mutable std::mutex m_lock;
    bool m_delivered = false;
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
    AwaitingThread m_waiterThread;
};

} // namespace pelicarte
