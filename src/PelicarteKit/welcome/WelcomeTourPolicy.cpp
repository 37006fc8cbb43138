/*
 * Combines both facts, so either one alone blocks the tour.
 */
#include "PelicarteKit/welcome/WelcomeTourPolicy.h"

namespace pelicarte {

bool WelcomeTourPolicy::shouldAutoOpen(bool hasSeenTour, bool splashPresented) {
    return !hasSeenTour && !splashPresented;
}

} // namespace pelicarte
