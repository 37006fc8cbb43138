#include "PelicarteApp/AppFeatures.h"

#include "PelicarteApp/Updater.h"

#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/events/SessionNotificationCoordinator.h"
#include "PelicarteKit/events/SystemNotificationCenter.h"
#include "PelicarteKit/mainwindow/NewSessionTrigger.h"
#include "PelicarteKit/mainwindow/PaneFeatureViews.h"
#include "PelicarteKit/mainwindow/RootView.h"
#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/onboarding/SplashController.h"
#include "PelicarteKit/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/pane/TerminalPaneView.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/remotecontrol/RemoteControlResponder.h"
#include "PelicarteKit/remotecontrol/SelfScreenshotResponder.h"
#include "PelicarteKit/sessions/TerminalPaneSessionProviders.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"

#include "PelicarteCore/services/RemoteControlCLI.h"
#include "PelicarteCore/services/SelfScreenshotCLI.h"

namespace pelicarte {

ShellFeatures appFeatures() {
    ShellFeatures features;
    features.selfScreenshotClient = SelfScreenshotCLI::run;
    features.remoteControlClient = RemoteControlCLI::run;
    features.makeSelfScreenshotResponder = [](double pollInterval, ShellFeatures::ModelProvider) {
        return std::unique_ptr<ShellFeatures::Responder>(
            SelfScreenshotResponder::make(pollInterval, DefaultsStore::standard()));
    };
    features.makeRemoteControlResponder = [](double pollInterval,
                                             ShellFeatures::ModelProvider provider) {
        return std::unique_ptr<ShellFeatures::Responder>(RemoteControlResponder::make(
            pollInterval, remoteControlServices(std::move(provider)), DefaultsStore::standard()));
    };
    features.startUpdater = [] { Updater::startUpdaterOnLaunch(); };
    features.configureNotifications = [] {
        SystemNotificationCenter::shared()->configure(&SessionNotificationCoordinator::shared());
    };
    features.presentSplashIfNeeded = [](const QString& currentVersion) {
        SplashController::shared().presentIfNeeded(currentVersion);
    };
    features.startNewSession = [](AppModel& model, WindowEventBus& bus, WindowFocus& focus) {
        NewSessionTrigger::run(model.sessionCreation(), model.savedServers(), bus, focus);
    };
    features.makeRootView = [](AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                               std::shared_ptr<WindowSceneStorage> storage, QWidget* parent) {
        RootView::Environment environment;
        environment.detail.savedSelection = SceneTextSlot::inStorage(
            std::move(storage), RestorableTerminalSelection::sceneStorageKey);
        return new RootView(model, bus, focus, std::move(environment), parent);
    };
    features.runDispatch = [](AppModel& model, QString request) {
        return model.agentCommands().runDispatch(std::move(request));
    };
    features.makeDictation = [] {
        return std::unique_ptr<DictationControlling>(std::make_unique<DictationSessionModel>());
    };
    features.applyDictationHotkey = [] { TerminalDictationHotkey::shared().applyRegistration(); };
    return features;
}

RemoteControlResponder::ServicesProvider
remoteControlServices(ShellFeatures::ModelProvider provider) {
    return [provider = std::move(provider)]() -> std::optional<RemoteControlResponder::Services> {
        AppModel* const model = provider();
        if (!model)
            return std::nullopt;
        return RemoteControlResponder::Services{model->remoteControl(), model->readingOverlay()};
    };
}

void registerFeatureViews() {
    TerminalPaneView::registerReadableOverlayFactory(&readingOverlayForPane);
    TerminalPaneView::registerSteeringBannerFactory(&steeringBannerForPane);
    TerminalPaneSessionProviders::install();
    TerminalPaneView::registerSteerPopoverFactory(&steerPopoverForPane);
}

} // namespace pelicarte
