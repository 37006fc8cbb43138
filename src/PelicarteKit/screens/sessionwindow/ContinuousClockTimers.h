#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"

namespace pelicarte {

// Delayed actions measured on the clock that keeps running while the computer sleeps
// (CLOCK_BOOTTIME): an action due during a suspend runs right after the resume, not a whole
// delay later. The event loop's timers only wake it to look at that clock.
class ContinuousClockTimers : public DelayedActionScheduling {
public:
    static constexpr std::chrono::milliseconds longestNap{1000};

    std::shared_ptr<DelayedAction> schedule(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> action) override;

    static ContinuousClockTimers& shared();
    static std::chrono::nanoseconds now();
};

} // namespace pelicarte
