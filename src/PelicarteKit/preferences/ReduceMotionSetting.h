#pragma once

namespace pelicarte {

// The user's reduce-motion preference: programmatic scrolls and banners jump instead of moving.
struct ReduceMotionSetting {
    static constexpr const char* key = "pelicarte.accessibility.reduceMotion";
    static bool isOn();
};

} // namespace pelicarte
