/*
 * Connects the shell's feature interface to the concrete parts behind it. Constructing the object
 * registers the pane contributions, so they are in place before it can build a root view. After
 * that the calls forward to shared instances or to the model passed in, or build a new object for
 * the caller. The one member is the splash controller, which goes to both the root view and the
 * splash host so that the two follow the same state.
 */
#include "PelicarteApp/AppFeatures.h"

#include "PelicarteApp/AttachedRemoteControlServices.h"
#include "PelicarteApp/Updater.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/creation/views/MissingLauncherHintBanner.h"
#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"
#include "PelicarteKit/desktop/SystemNotificationCenter.h"
#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/recovery/views/EndedConversationBanner.h"
#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"
#include "PelicarteKit/remoterequests/views/SelfScreenshotResponder.h"
#include "PelicarteKit/screens/mainwindow/NewSessionTrigger.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/pane/PaneBannerOf.h"
#include "PelicarteKit/screens/pane/PaneViewOf.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/sessions/TerminalPaneSessionProviders.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"
#include "PelicarteKit/steering/views/SteerPopover.h"
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/welcome/SplashHost.h"

#include "PelicarteCore/services/RemoteControlCLI.h"
#include "PelicarteCore/services/SelfScreenshotCLI.h"

namespace pelicarte {

namespace {

// What the features put into every terminal pane: the readable overlay, the banners, the
// popovers and the session list's toolbar items.
void registerPaneContributions(PaneContributions& contributions) {
    // Function-local statics are built on the first call and last until the process ends, so the
    // objects registered below outlive this function. A second AppFeatures registers these same
    // objects again and makes no new ones.
    static const PaneViewOf<ToolReadingOverlay> readingOverlay;
    static const PaneViewOf<SteeringSuggestionBanner> steeringBanner;
    static const PaneViewOf<SteerPopover> steerPopover;
    static const TerminalPaneSessionProviders sessionViews;
    static const PaneBannerOf<EndedConversationBanner> endedConversation;
    static const PaneBannerOf<MissingLauncherHintBanner> missingLauncherHint;
    contributions.setOverlay(readingOverlay);
    contributions.addTopBanner(steeringBanner);
    // The ended conversation is weighed before the missing launcher.
    contributions.addBottomBanner(endedConversation);
    contributions.addBottomBanner(missingLauncherHint);
    // The steer button and the session info each open their own popover. sessionViews serves
    // twice, for the session info popover and for the toolbar items, so a change to that class
    // reaches both places.
    contributions.setPopover(PanePopoverContribution::Opener::steerButton, steerPopover);
    contributions.setPopover(PanePopoverContribution::Opener::sessionInfo, sessionViews);
    contributions.setToolbarItems(sessionViews);
}

} // namespace

// Delegates to the other constructor, so the contributions are registered in one place whichever
// constructor is used.
AppFeatures::AppFeatures() : AppFeatures(SplashController::shared()) {}

AppFeatures::AppFeatures(SplashController& splash) : m_splash(splash) {
    registerPaneContributions(contributionsToRegister());
}

std::optional<int> AppFeatures::runSelfScreenshotClient(const QStringList& arguments) const {
    // The optional is passed on unchanged: an empty result stays distinct from a result of 0.
    return SelfScreenshotCLI::run(arguments);
}

std::optional<int> AppFeatures::runRemoteControlClient(const QStringList& arguments) const {
    return RemoteControlCLI::run(arguments);
}

std::unique_ptr<ShellFeatures::Responder>
AppFeatures::makeSelfScreenshotResponder(double pollInterval, const ModelProvider&) const {
    // The provider parameter is unnamed because this channel is made without access to a model.
    // The explicit unique_ptr takes ownership of the new responder under its interface type.
    return std::unique_ptr<Responder>(
        SelfScreenshotResponder::make(pollInterval, DefaultsStoreAsking::standard()));
}

std::unique_ptr<ShellFeatures::Responder>
AppFeatures::makeRemoteControlResponder(double pollInterval, const ModelProvider& models) const {
    // The services object keeps only a reference to the provider, so the provider must outlive the
    // responder. AppDelegate meets this by passing itself and holding the responder as a member.
    return std::unique_ptr<Responder>(RemoteControlResponder::make(
        pollInterval, std::make_shared<AttachedRemoteControlServices>(models),
        DefaultsStoreAsking::standard()));
}

void AppFeatures::applyDictationHotkey() const {
    TerminalDictationHotkey::shared().applyRegistration();
}

void AppFeatures::configureNotifications() const {
    SystemNotificationCenter::shared()->configure(&SessionNotificationCoordinator::shared());
}

void AppFeatures::startUpdater() const {
    Updater::startUpdaterOnLaunch();
}

// Each call builds another host for the window, so call it once per window. The host is built
// before the controller is asked, so it already exists when the splash is presented.
void AppFeatures::presentSplashIfNeeded(QWidget& window, const QString& currentVersion) const {
    // The splash covers the whole window while it shows, menu bar included.
    new SplashHost(m_splash, window);
    m_splash.presentIfNeeded(currentVersion);
}

void AppFeatures::startNewSession(AppModel& model, WindowEventBus& bus, WindowFocus& focus) const {
    NewSessionTrigger::run(model.sessionCreation(), model.sessionCreationAsking(),
                           model.savedServers(), bus, focus);
}

QWidget* AppFeatures::makeRootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                                   std::shared_ptr<WindowSceneStorage> storage,
                                   QWidget* parent) const {
    RootView::Environment environment;
    environment.splash = &m_splash;
    // The saved selection is a text slot in this window's own scene storage, under a fixed key, so
    // windows with separate storages keep separate selections. The storage is moved into the slot
    // and must not be used after this statement.
    environment.detail.savedSelection =
        SceneTextSlot::inStorage(std::move(storage), RestorableTerminalSelection::sceneStorageKey);
    return new RootView(model, bus, focus, paneContributions(), std::move(environment), parent);
}

QCoro::Task<DispatchHistoryEntry> AppFeatures::runDispatch(AppModel& model, QString request) const {
    // A plain function that returns the inner task, not a coroutine itself: the request moves
    // straight into the agent commands. The model is taken by reference and nothing here keeps it
    // alive while the task runs.
    return model.agentCommands().runDispatch(std::move(request));
}

std::unique_ptr<DictationControlling> AppFeatures::makeDictation() const {
    // Every call makes a separate session model, which the caller owns.
    return std::make_unique<DictationSessionModel>();
}

} // namespace pelicarte
