#pragma once

#include "PelicarteCore/ssh/SSHConnection.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace pelicarte {

// Opens a connection, runs body on it and closes it whether the body succeeded or failed; a
// failed connect closes nothing. The body's error is the one the caller sees (close never
// throws). Every awaited step resumes on the caller's thread, so no executor is passed.
template <typename T>
QCoro::Task<T>
withSSHConnection(std::function<QCoro::Task<std::shared_ptr<SSHConnection>>()> connect,
                  std::function<QCoro::Task<T>(std::shared_ptr<SSHConnection>)> body) {
    auto connecting = connect();
    const std::shared_ptr<SSHConnection> connection = co_await std::move(connecting);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            auto work = body(connection);
            co_await std::move(work);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await connection->close();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            auto work = body(connection);
            result.emplace(co_await std::move(work));
        } catch (...) {
            failure = std::current_exception();
        }
        co_await connection->close();
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

} // namespace pelicarte
