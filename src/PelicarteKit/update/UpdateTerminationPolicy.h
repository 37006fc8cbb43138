#pragma once

// The rule for a user decision being on screen, which holds back a relaunch.
namespace pelicarte::UpdateTerminationPolicy {

struct Windows {
    bool hasModalWindow = false;
    bool hasAttachedSheet = false;
};

constexpr bool shouldPostpone(Windows windows) {
    return windows.hasModalWindow || windows.hasAttachedSheet;
}

} // namespace pelicarte::UpdateTerminationPolicy
