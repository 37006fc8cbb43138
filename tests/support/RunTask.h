#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace pelicarte::testing {

// Runs a task to its end in a nested event loop and returns its value or rethrows its error.
// (QCoro::waitFor never returns when the awaited task throws.)
template <typename T> T runTask(QCoro::Task<T>&& task) {
    auto capture = [](QCoro::Task<T> inner, std::exception_ptr* error)
        -> QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                co_return true;
            } else {
                co_return co_await std::move(inner);
            }
        } catch (...) {
            *error = std::current_exception();
        }
        co_return {};
    };
    std::exception_ptr error;
    auto outcome = QCoro::waitFor(capture(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome);
}

} // namespace pelicarte::testing
