#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

namespace pelicarte::testing {

// Runs a task to its end in a nested event loop and rethrows its error. (QCoro::waitFor never
// returns when the awaited task throws.) Not a template, so that its loop and error capture
// compile once rather than for every value type in every file.
void runTaskToEnd(QCoro::Task<> task);

// Runs a task to its end in a nested event loop and returns its value or rethrows its error.
template <typename T> T runTask(QCoro::Task<T>&& task) {
    if constexpr (std::is_void_v<T>) {
        runTaskToEnd(std::move(task));
    } else {
        std::optional<T> value;
        runTaskToEnd([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
            out->emplace(co_await std::move(inner));
        }(std::move(task), &value));
        return std::move(*value);
    }
}

} // namespace pelicarte::testing
