/*
 * Maps the outcome of one refresh to the wait before the next, backing off as time-outs repeat.
 */
#include "PelicarteKit/reading/views/ReadingRefreshCadence.h"

namespace pelicarte {

std::optional<std::chrono::seconds> ReadingRefreshCadence::pause(Outcome outcome,
                                                                 int timeoutStreak) {
    using std::chrono::seconds;
    switch (outcome) {
    case Outcome::fast:
        return seconds(3);
    case Outcome::steady:
        return seconds(12);
    case Outcome::timedOut:
        // Streaks of 1 and 2 wait 12 seconds like a steady refresh, 3 to 6 wait 30, and 7 or more
        // wait 60.
        if (timeoutStreak < 3)
            return seconds(12);
        return seconds(timeoutStreak <= 6 ? 30 : 60);
    case Outcome::stop:
        break;
    }
    return std::nullopt;
}

} // namespace pelicarte
