#pragma once

namespace pelicarte {

// The picture of one welcome-tour step, in the steps' order.
enum class WelcomeTourIllustration {
    appLogo,
    manySessions,
    statusDots,
    workspaces,
    servers,
    manyAssistants,
    keepRunning,
    recover,
    autoSteer,
    quickCapture,
    findAnything,
    allSet,
};

} // namespace pelicarte
