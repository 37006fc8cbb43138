/*
 * Picks the splash solely by whether an earlier launch left a version: missing or blank means
 * first install, and an update still gets the brief form.
 */
#include "PelicarteKit/welcome/SplashPlan.h"

namespace pelicarte {

SplashMode SplashPlan::mode(const std::optional<QString>& lastSeenVersion,
                            const QString& /*currentVersion*/) {
    return lastSeenVersion && !lastSeenVersion->trimmed().isEmpty() ? SplashMode::brief
                                                                    : SplashMode::firstInstall;
}

} // namespace pelicarte
