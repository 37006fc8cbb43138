#pragma once

#include "PelicarteKit/dictation/DictationControlling.h"
#include "PelicarteKit/ui/PaneContributions.h"

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace pelicarte {

class AppModel;
class WindowEventBus;
class WindowFocus;
class WindowSceneStorage;

// What the shell runs of features that are built above it, implemented by the application's
// entry. Here each does nothing (nothing asked, nothing made, nothing shown, nothing put into
// panes), which is what tests that need only part of the shell use.
class ShellFeatures {
public:
    // The app side of a local file channel, polling once started.
    class Responder {
    public:
        virtual ~Responder() = default;
        virtual void start() = 0;
    };
    // The model once a main window has set it; none before, or once it is gone.
    class ModelProvider {
    public:
        virtual AppModel* appModel() const = 0;

    protected:
        ~ModelProvider() = default;
    };

    virtual ~ShellFeatures() = default;

    // A command-line client mode: the status to exit with when the arguments ask for it.
    virtual std::optional<int> runSelfScreenshotClient(const QStringList& arguments) const;
    virtual std::optional<int> runRemoteControlClient(const QStringList& arguments) const;
    // None when the responder could not be made; it is then not started. The provider outlives
    // the responder.
    virtual std::unique_ptr<Responder>
    makeSelfScreenshotResponder(double pollInterval, const ModelProvider& models) const;
    virtual std::unique_ptr<Responder>
    makeRemoteControlResponder(double pollInterval, const ModelProvider& models) const;
    // Registers the global dictation hot key when enabled, otherwise makes sure there is none.
    virtual void applyDictationHotkey() const;
    // Makes the notification coordinator the delegate of system notifications.
    virtual void configureNotifications() const;
    virtual void startUpdater() const;
    // Lays the launch splash over the window whenever it shows, and makes the launch decision
    // (the first call of the process; later calls only lay it over their window).
    virtual void presentSplashIfNeeded(QWidget& window, const QString& currentVersion) const;
    // The main window's new-session flow: resolves the server, starts a session there and opens it
    // through the window's bus.
    virtual void startNewSession(AppModel& model, WindowEventBus& bus, WindowFocus& focus) const;
    // The main window's content, parented to the given widget, keeping its texts in the window's
    // storage; here an empty view.
    virtual QWidget* makeRootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                                  std::shared_ptr<WindowSceneStorage> storage,
                                  QWidget* parent) const;
    // Hands one Dispatch request to the model, which records the outcome in its history and
    // returns it; never throws. Here it records nothing.
    virtual QCoro::Task<DispatchHistoryEntry> runDispatch(AppModel& model, QString request) const;
    // A text target's own dictation controller; none without dictation.
    virtual std::unique_ptr<DictationControlling> makeDictation() const;
    // What the features put into every terminal pane the shell's windows make.
    const PaneContributions& paneContributions() const { return m_paneContributions; }

protected:
    // Where an implementation registers its contributions, before any window.
    PaneContributions& contributionsToRegister() { return m_paneContributions; }

private:
    PaneContributions m_paneContributions;
};

} // namespace pelicarte
