/*
 * Gives each steering mode its stored code and its display label, and finds the mode for a code.
 * The reverse lookup compares against textOf, so a code is spelled in one place only.
 */
#include "PelicarteCore/model/SteeringMode.h"

namespace pelicarte {

QString textOf(SteeringMode mode) {
    switch (mode) {
    case SteeringMode::off:
        return QStringLiteral("off");
    case SteeringMode::suggest:
        return QStringLiteral("suggest");
    case SteeringMode::autoSteer:
        return QStringLiteral("autoSteer");
    }
    return {};
}

// The match is exact and case-sensitive: the label "Suggest" finds nothing, the code "suggest"
// does.
std::optional<SteeringMode> steeringModeFromText(const QString& text) {
    for (const SteeringMode mode : allSteeringModes) {
        if (textOf(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QString displayNameOf(SteeringMode mode) {
    switch (mode) {
    case SteeringMode::off:
        return QStringLiteral("Off");
    case SteeringMode::suggest:
        return QStringLiteral("Suggest");
    case SteeringMode::autoSteer:
        return QStringLiteral("Auto-steer");
    }
    return {};
}

} // namespace pelicarte
