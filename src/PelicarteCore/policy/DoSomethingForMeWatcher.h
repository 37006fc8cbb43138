#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <optional>

namespace pelicarte {

// Tells, from each classified screen state, when handed-off work finished or the agent needs
// a reply. Never disarms itself; the caller ends the watch.
struct DoSomethingForMeWatcher {
    struct Memory {
        bool armed = false;
        std::optional<AwaitingState> lastState;
        bool sawBusySinceArm = false;
        bool operator==(const Memory&) const = default;
    };

    enum class Event { completed, needsReply };

    void arm(Memory& memory) const;
    std::optional<Event> step(Memory& memory, const std::optional<AwaitingState>& newState) const;
};

} // namespace pelicarte
