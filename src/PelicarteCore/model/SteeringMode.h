#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pelicarte {

// How a session is steered; coded as "off", "suggest", "autoSteer".
enum class SteeringMode { off, suggest, autoSteer };

inline constexpr std::array<SteeringMode, 3> allSteeringModes{
    SteeringMode::off, SteeringMode::suggest, SteeringMode::autoSteer};

QString textOf(SteeringMode mode);
// Any other text is no mode.
std::optional<SteeringMode> steeringModeFromText(const QString& text);
QString displayNameOf(SteeringMode mode);

} // namespace pelicarte
