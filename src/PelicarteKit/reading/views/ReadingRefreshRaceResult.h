/*
 * Holds the outcome of a raced fetch as one of three alternatives, of which a completed fetch
 * alone carries data. Results are made through the static functions and told apart by the type
 * held.
 */
#pragma once

#include "PelicarteCore/reading/ReadingViewState.h"

#include <variant>

namespace pelicarte {

// How a fetch raced against its deadline ended: the first of the three wins.
struct ReadingRefreshRaceResult {
    struct Completed {
        ReadingViewState state;
        bool operator==(const Completed&) const = default;
    };
    struct TimedOut {
        bool operator==(const TimedOut&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // A default-made result would hold Completed, the first alternative, so the order matters.
    std::variant<Completed, TimedOut, Cancelled> value;

    // Compares the alternative held first, then its contents: two time-outs are equal, two
    // completions when their states are.
    bool operator==(const ReadingRefreshRaceResult&) const = default;

    static ReadingRefreshRaceResult completed(ReadingViewState state) {
        return {Completed{std::move(state)}};
    }
    static ReadingRefreshRaceResult timedOut() { return {TimedOut{}}; }
    static ReadingRefreshRaceResult cancelled() { return {Cancelled{}}; }
    bool isTimedOut() const { return std::holds_alternative<TimedOut>(value); }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(value); }
};

} // namespace pelicarte
