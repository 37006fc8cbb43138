#pragma once

namespace pelicarte {

// Whether a main window opens the welcome tour by itself.
struct WelcomeTourPolicy {
    // Only while the tour was never finished or skipped and no splash covers the window.
    static bool shouldAutoOpen(bool hasSeenTour, bool splashPresented);
};

} // namespace pelicarte
