#pragma once

#include "PelicarteKit/dictation/DictationControlling.h"

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace pelicarte {

class AppModel;
class WindowEventBus;
class WindowFocus;
class WindowSceneStorage;

// What the shell runs of features that are built above it, one small interface each, filled by
// the application's entry. A member left as it starts does nothing (nothing asked, nothing made,
// nothing shown), which is what tests that need only part of the shell use.
struct ShellFeatures {
    // The app side of a local file channel, polling once started.
    class Responder {
    public:
        virtual ~Responder() = default;
        virtual void start() = 0;
    };
    // The model once a main window has set it; none before, or once it is gone.
    using ModelProvider = std::function<AppModel*()>;
    // A command-line client mode: the status to exit with when the arguments ask for it.
    using ClientMode = std::function<std::optional<int>(const QStringList& arguments)>;
    // None when the responder could not be made; it is then not started.
    using ResponderFactory =
        std::function<std::unique_ptr<Responder>(double pollInterval, ModelProvider)>;
    // The main window's content, parented to the given widget, keeping its texts in the window's
    // storage.
    using RootViewFactory =
        std::function<QWidget*(AppModel&, WindowEventBus&, WindowFocus&,
                               std::shared_ptr<WindowSceneStorage>, QWidget* parent)>;
    // Hands one Dispatch request to the model, which records the outcome in its history and
    // returns it; never throws.
    using DispatchRunner = std::function<QCoro::Task<DispatchHistoryEntry>(AppModel&, QString)>;
    // A text target's own dictation controller; none without dictation.
    using DictationFactory = std::function<std::unique_ptr<DictationControlling>()>;

    ClientMode selfScreenshotClient = [](const QStringList&) { return std::optional<int>(); };
    ClientMode remoteControlClient = [](const QStringList&) { return std::optional<int>(); };
    ResponderFactory makeSelfScreenshotResponder = [](double, ModelProvider) {
        return std::unique_ptr<Responder>();
    };
    ResponderFactory makeRemoteControlResponder = [](double, ModelProvider) {
        return std::unique_ptr<Responder>();
    };
    // Registers the global dictation hot key when enabled, otherwise makes sure there is none.
    std::function<void()> applyDictationHotkey = [] {};
    // Makes the notification coordinator the delegate of system notifications.
    std::function<void()> configureNotifications = [] {};
    std::function<void()> startUpdater = [] {};
    std::function<void(const QString& currentVersion)> presentSplashIfNeeded = [](const QString&) {
    };
    // The main window's new-session flow: resolves the server, starts a session there and opens it
    // through the window's bus.
    std::function<void(AppModel&, WindowEventBus&, WindowFocus&)> startNewSession =
        [](AppModel&, WindowEventBus&, WindowFocus&) {};
    // An empty view.
    RootViewFactory makeRootView = [](AppModel&, WindowEventBus&, WindowFocus&,
                                      std::shared_ptr<WindowSceneStorage>,
                                      QWidget* parent) { return new QWidget(parent); };
    // Hands the request nowhere and records nothing.
    DispatchRunner runDispatch = [](AppModel&, QString) -> QCoro::Task<DispatchHistoryEntry> {
        co_return DispatchHistoryEntry();
    };
    DictationFactory makeDictation = [] { return std::unique_ptr<DictationControlling>(); };
};

} // namespace pelicarte
