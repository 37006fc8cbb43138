#include "PelicarteMac/LandedFeatures.h"

#include "PelicarteMac/MacUpdater.h"

#include "PelicarteKit/events/SessionNotificationCoordinator.h"
#include "PelicarteKit/events/SystemNotificationCenter.h"
#include "PelicarteKit/onboarding/MacSplashController.h"
#include "PelicarteKit/onboarding/WelcomeTourPresenter.h"

namespace pelicarte {

ShellFeatures landedFeatures() {
    ShellFeatures features;
    features.startUpdater = [] { MacUpdater::startUpdaterOnLaunch(); };
    features.configureNotifications = [] {
        SystemNotificationCenter::shared()->configure(&SessionNotificationCoordinator::shared());
    };
    features.presentSplashIfNeeded = [](const QString& currentVersion) {
        MacSplashController::shared().presentIfNeeded(currentVersion);
    };
    features.makeRootView = [](AppModel& model, WindowEventBus&, WindowFocus&, QWidget* parent) {
        auto* const content = new QWidget(parent);
        new WelcomeTourPresenter(model, MacSplashController::shared(), *content);
        return content;
    };
    return features;
}

} // namespace pelicarte
