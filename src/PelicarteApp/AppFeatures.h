#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

class SplashController;

// The application's features for the shell: the updater, the launch decision of the splash,
// notifications, the main window's frame, its New Session command, the model's Dispatch,
// dictation with its hot key, and the remote-control and self-screenshot channels with their
// command-line clients, and what the features put into every terminal pane.
class AppFeatures : public ShellFeatures {
public:
    // The launch decision is the process's own controller's.
    AppFeatures();
    // The launch decision and the tour follow this controller, which outlives the features.
    explicit AppFeatures(SplashController& splash);

    std::optional<int> runSelfScreenshotClient(const QStringList& arguments) const override;
    std::optional<int> runRemoteControlClient(const QStringList& arguments) const override;
    std::unique_ptr<Responder>
    makeSelfScreenshotResponder(double pollInterval, const ModelProvider& models) const override;
    std::unique_ptr<Responder>
    makeRemoteControlResponder(double pollInterval, const ModelProvider& models) const override;
    void applyDictationHotkey() const override;
    void configureNotifications() const override;
    void startUpdater() const override;
    void presentSplashIfNeeded(QWidget& window, const QString& currentVersion) const override;
    void startNewSession(AppModel& model, WindowEventBus& bus, WindowFocus& focus) const override;
    QWidget* makeRootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                          std::shared_ptr<WindowSceneStorage> storage,
                          QWidget* parent) const override;
    QCoro::Task<DispatchHistoryEntry> runDispatch(AppModel& model, QString request) const override;
    std::unique_ptr<DictationControlling> makeDictation() const override;

private:
    SplashController& m_splash;
};

} // namespace pelicarte
