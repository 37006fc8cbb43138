/*
 * Drives a coroutine task from blocking test code and hands its failure back as an ordinary
 * exception. Both functions wrap the task in a coroutine that catches everything, and differ in
 * who owns the error slot once the caller stops waiting.
 */
#include "support/RunTask.h"

#include "support/WaitUntil.h"

#include <exception>
#include <stdexcept>

namespace pelicarte::testing {

void runTaskToEnd(QCoro::Task<> task) {
    auto capture = [](QCoro::Task<> inner, std::exception_ptr* error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
    };
    std::exception_ptr error;
    // A pointer to a local is enough here, since this wait returns only after the wrapper has
    // finished.
    QCoro::waitFor(capture(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

void runTaskWithinBound(QCoro::Task<> task, const std::shared_ptr<bool>& done, int milliseconds,
                        const std::string& awaited) {
    // Shared rather than local: after a timeout this call is gone while the wrapper may still
    // write its error.
    const auto error = std::make_shared<std::exception_ptr>();
    // Runs on detached; it owns its frame and what it writes to.
    [](QCoro::Task<> inner, std::shared_ptr<bool> finished,
       std::shared_ptr<std::exception_ptr> failure) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *failure = std::current_exception();
        }
        *finished = true;
    }(std::move(task), done, error);
    if (!waitUntil([&] { return *done; }, milliseconds))
        throw std::runtime_error(awaited + " did not come within " + std::to_string(milliseconds) +
                                 " ms");
    if (*error)
        std::rethrow_exception(*error);
}

} // namespace pelicarte::testing
