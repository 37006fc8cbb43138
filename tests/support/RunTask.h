#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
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

// Runs the task in the event loop for at most the given time: its value, or its error rethrown.
// Past the time it throws std::runtime_error naming what did not come; the task runs on, detached,
// so that a hung one leaves nothing dangling.
void runTaskWithinBound(QCoro::Task<> task, const std::shared_ptr<bool>& done, int milliseconds,
                        const std::string& awaited);

template <typename T>
T runTaskWithin(QCoro::Task<T>&& task, int milliseconds, const std::string& awaited) {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    auto value = std::make_shared<std::optional<Stored>>();
    auto done = std::make_shared<bool>(false);
    runTaskWithinBound(
        [](QCoro::Task<T> inner, std::shared_ptr<std::optional<Stored>> out) -> QCoro::Task<> {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out->emplace(true);
            } else {
                out->emplace(co_await std::move(inner));
            }
        }(std::move(task), value),
        done, milliseconds, awaited);
    if constexpr (!std::is_void_v<T>)
        return std::move(**value);
}

} // namespace pelicarte::testing
