#pragma once

#include <chrono>
#include <optional>

namespace pelicarte {

// How the refresh loop goes on after one refresh.
struct ReadingRefreshCadence {
    enum class Outcome { fast, steady, timedOut, stop };

    // The pause before the next refresh, none for stop; timeoutStreak counts the time-outs in a
    // row, this one included.
    static std::optional<std::chrono::seconds> pause(Outcome outcome, int timeoutStreak);
};

} // namespace pelicarte
