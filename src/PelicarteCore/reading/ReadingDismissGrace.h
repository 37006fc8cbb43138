#pragma once

#include <chrono>
#include <optional>

// Typing into the pane does not close the reading overlay during its first moments.
namespace pelicarte::ReadingDismissGrace {

using Clock = std::chrono::steady_clock;

inline constexpr double defaultWindow = 0.8; // seconds

// Whether typing may close the overlay opened at `openedAt` (none recorded: it may).
bool shouldDismiss(const std::optional<Clock::time_point>& openedAt, Clock::time_point now,
                   double window = defaultWindow);

} // namespace pelicarte::ReadingDismissGrace
