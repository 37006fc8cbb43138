#pragma once

#include "PelicarteKit/events/Sleeping.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace pelicarte::testing {

// A test's own sleep: a callable that takes the duration (or its count of nanoseconds) and the
// token.
template <typename Sleep> class SleepingBy final : public Sleeping {
public:
    explicit SleepingBy(Sleep sleep) : m_sleep(std::move(sleep)) {}
    QCoro::Task<void> sleep(std::chrono::nanoseconds duration,
                            CancellationToken cancellation) override {
        if constexpr (std::is_invocable_v<Sleep&, quint64, CancellationToken>)
            return m_sleep(static_cast<quint64>(duration.count()), std::move(cancellation));
        else
            return m_sleep(duration, std::move(cancellation));
    }

private:
    Sleep m_sleep;
};

template <typename Sleep> std::shared_ptr<Sleeping> sleepingBy(Sleep sleep) {
    return std::make_shared<SleepingBy<Sleep>>(std::move(sleep));
}

} // namespace pelicarte::testing
