/*
 * Chooses how a paused dictation listens from the platform and the power state. Off battery the
 * figures are ignored; on battery one low figure is enough to switch listening off, and an absent
 * figure has no say.
 */
#include "PelicarteCore/dictation/DictationPausePolicy.h"

namespace pelicarte::DictationPausePolicy {

PauseListenMode resumeListenMode(const PowerState& state) {
    const PauseListenMode platformDefault = state.platform == DictationPlatform::phone
                                                ? PauseListenMode::window(phoneWindowSeconds)
                                                : PauseListenMode::indefinite();
    if (!state.onBattery)
        return platformDefault;
    // Strict comparisons: a figure that is not a number never turns listening off.
    if (state.minutesRemaining && *state.minutesRemaining < lowBatteryMinutesThreshold)
        return PauseListenMode::off();
    // Checked even when the minutes suffice: 60 minutes with 0.19 gives off, while exactly 0.2
    // keeps the default.
    if (state.batteryFraction && *state.batteryFraction < lowBatteryFractionThreshold)
        return PauseListenMode::off();
    return platformDefault;
}

} // namespace pelicarte::DictationPausePolicy
