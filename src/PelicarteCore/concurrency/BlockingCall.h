#pragma once

#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <thread>
#include <type_traits>

namespace pelicarte {

template <typename T> QCoro::Task<T> awaitDelivery(std::shared_ptr<CrossThreadResult<T>> result) {
    co_return co_await result->value();
}

// Runs a call that may block for as long as a person takes to answer (a keyring's unlock prompt,
// a server's login) on a thread of its own, and resumes the awaiting coroutine on its own thread
// with the result or the error. The thread holds what the call captured until the call returns,
// so the call may outlive whoever awaits it. Not a coroutine itself, and best started in a
// statement of its own (`auto reading = awaitBlockingCall(...); co_await std::move(reading);`):
// this compiler destroys a temporary of a co_await expression twice.
template <typename Call> QCoro::Task<std::invoke_result_t<Call>> awaitBlockingCall(Call call) {
    using Result = std::invoke_result_t<Call>;
    auto result = std::make_shared<CrossThreadResult<Result>>();
    std::thread([result, call = std::move(call)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                call();
                result->deliverValue();
            } else {
                result->deliverValue(call());
            }
        } catch (...) {
            result->deliverError(std::current_exception());
        }
    }).detach();
    return awaitDelivery(std::move(result));
}

} // namespace pelicarte
