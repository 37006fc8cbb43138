#pragma once

#include <optional>

namespace pelicarte {

enum class DictationPlatform { desktop, phone };

// How a paused dictation keeps listening for the resume phrase.
struct PauseListenMode {
    enum class Kind { window, indefinite, off };
    Kind kind = Kind::off;
    // Only for window.
    double seconds = 0;

    static PauseListenMode window(double seconds) { return {Kind::window, seconds}; }
    static PauseListenMode indefinite() { return {Kind::indefinite, 0}; }
    static PauseListenMode off() { return {Kind::off, 0}; }
    bool operator==(const PauseListenMode&) const = default;
};

namespace DictationPausePolicy {

inline constexpr double lowBatteryMinutesThreshold = 25.0;
inline constexpr double lowBatteryFractionThreshold = 0.2;
inline constexpr double phoneWindowSeconds = 120.0;
// A desktop computer answers as the desktop platform.
inline constexpr DictationPlatform hostPlatform = DictationPlatform::desktop;

struct PowerState {
    DictationPlatform platform;
    bool onBattery;
    std::optional<double> minutesRemaining;
    std::optional<double> batteryFraction;
};

PauseListenMode resumeListenMode(const PowerState& state);

} // namespace DictationPausePolicy
} // namespace pelicarte
