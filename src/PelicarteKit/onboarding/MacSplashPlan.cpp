/*
 * Picks the splash from the last seen version alone: "1.2" gives brief, while none, "" or "  "
 * gives firstInstall.
 */
#include "PelicarteKit/onboarding/MacSplashPlan.h"

namespace pelicarte {

MacSplashMode MacSplashPlan::mode(const std::optional<QString>& lastSeenVersion,
                                  const QString& /*currentVersion*/) {
    return lastSeenVersion && !lastSeenVersion->trimmed().isEmpty() ? MacSplashMode::brief
                                                                    : MacSplashMode::firstInstall;
}

} // namespace pelicarte
