/*
 * Runs the launch steps in order and, at quit, has the attached model save its open windows and
 * recently used favorites. The responders are given this object as their model provider, not a
 * model, so they can start before any window has attached one.
 */
#include "PelicarteApp/AppDelegate.h"

#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/waiting/FastTooltipDelay.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include <QSettings>

namespace pelicarte {

AppDelegate::AppDelegate(const ShellFeatures& features, QObject* parent)
    : QObject(parent), m_features(features) {}

AppDelegate::~AppDelegate() = default;

AppModel* AppDelegate::appModel() const {
    return m_appModel;
}

void AppDelegate::setAppModel(AppModel* model) {
    // Held in a QPointer, so once the model is destroyed this reads as null instead of dangling.
    m_appModel = model;
}

void AppDelegate::applicationDidFinishLaunching() {
    TelemetryReporter::shared().noteAppLaunched();
    TelemetryReporter::shared().sweepCrashMarkers();
    {
        QSettings settings;
        applyFastTooltipDelay(settings);
    }
    // A launch comes to the front: the main window, raised and activated once it registers.
    MainWindowRegistry::shared().bringToFront();
    m_responder = m_features.makeSelfScreenshotResponder(responderPollInterval, *this);
    // The factory may return null; the channel then stays unserved and launch goes on.
    if (m_responder)
        m_responder->start();
    m_remoteControlResponder = m_features.makeRemoteControlResponder(responderPollInterval, *this);
    if (m_remoteControlResponder)
        m_remoteControlResponder->start();
    m_features.applyDictationHotkey();
    m_features.configureNotifications();
    m_features.startUpdater();
}

void AppDelegate::applicationWillTerminate() {
    // Without a model, because none was attached or it is already destroyed, there is nothing to
    // save.
    if (!m_appModel)
        return;
    m_appModel->sessionWindowsService().beginTerminationAndPersistOpenWindows();
    m_appModel->favoritesService().flushRecentlyUsed();
}

} // namespace pelicarte
