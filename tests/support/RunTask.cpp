#include "support/RunTask.h"

#include <exception>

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
    QCoro::waitFor(capture(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace pelicarte::testing
