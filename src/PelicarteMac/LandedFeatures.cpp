#include "PelicarteMac/LandedFeatures.h"

#include "PelicarteMac/MacUpdater.h"

#include "PelicarteKit/mainwindow/NewSessionTrigger.h"
#include "PelicarteKit/mainwindow/RootView.h"
#include "PelicarteKit/onboarding/MacSplashController.h"

namespace pelicarte {

ShellFeatures landedFeatures() {
    ShellFeatures features;
    features.startUpdater = [] { MacUpdater::startUpdaterOnLaunch(); };
    features.presentSplashIfNeeded = [](const QString& currentVersion) {
        MacSplashController::shared().presentIfNeeded(currentVersion);
    };
    features.startNewSession = [](AppModel& model, WindowEventBus& bus, WindowFocus& focus) {
        NewSessionTrigger::run(model, bus, focus);
    };
    features.makeRootView = [](AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                               QWidget* parent) {
        return new RootView(model, bus, focus, RootView::Environment{}, parent);
    };
    return features;
}

} // namespace pelicarte
