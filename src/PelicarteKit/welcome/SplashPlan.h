#pragma once

#include "PelicarteKit/welcome/SplashMode.h"

#include <QString>

#include <optional>

namespace pelicarte {

// Which splash a launch shows.
struct SplashPlan {
    // Brief when a version was recorded (whitespace and newlines alone count as none); the
    // running version takes no part.
    static SplashMode mode(const std::optional<QString>& lastSeenVersion,
                           const QString& currentVersion);
};

} // namespace pelicarte
