#pragma once

#include "PelicarteCore/model/Clock.h"

#include <chrono>

namespace pelicarte::testing {

// The system's time, ahead by the waits a test has cut short so far.
class SkippingClock final : public Clock {
public:
    explicit SkippingClock(const std::chrono::nanoseconds& skipped) : m_skipped(skipped) {}
    QDateTime now() const override {
        return QDateTime::currentDateTimeUtc().addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_skipped).count());
    }

private:
    const std::chrono::nanoseconds& m_skipped;
};

} // namespace pelicarte::testing
