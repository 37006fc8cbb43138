#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <type_traits>

namespace pelicarte {

// Awaits a step of owner's work. When owner was destroyed while the step was suspended, this
// throws CancellationError instead of passing on the step's value or error, so the code after the
// suspension never runs on a freed object.
template <typename T> QCoro::Task<T> whileAlive(const QObject* owner, QCoro::Task<T> step) {
    const QPointer<const QObject> alive(owner);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            if (!alive)
                throw CancellationError();
        } else {
            T result = co_await std::move(step);
            if (!alive)
                throw CancellationError();
            co_return result;
        }
    } catch (...) {
        if (!alive)
            throw CancellationError();
        throw;
    }
}

} // namespace pelicarte
