#include "PelicarteCore/reading/ReadingDismissGrace.h"

namespace pelicarte::ReadingDismissGrace {

bool shouldDismiss(const std::optional<Clock::time_point>& openedAt, Clock::time_point now,
                   double window) {
    if (!openedAt || window <= 0)
        return true;
    // A microsecond of tolerance, so a tick that lands a hair early still counts.
    const double elapsed = std::chrono::duration<double>(now - *openedAt).count();
    return elapsed >= window - 0.000001;
}

} // namespace pelicarte::ReadingDismissGrace
