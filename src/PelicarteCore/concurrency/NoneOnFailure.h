#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// The task's value, or none when it failed for any reason but cancellation, which is passed on.
// For steps whose failure only means "nothing learnt".
template <typename T> QCoro::Task<std::optional<T>> noneOnFailure(QCoro::Task<T> task) {
    try {
        co_return co_await std::move(task);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace pelicarte
