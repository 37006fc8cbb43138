/*
 * Supplies the do-nothing defaults of the shell's feature hooks, so a subclass overrides just
 * those it offers. Callers meet an absent feature as an empty optional, a null pointer or a call
 * without effect, and must check the first two.
 */
#include "PelicarteKit/shell/ShellFeatures.h"

namespace pelicarte {

// Empty means that no client mode was asked for, unlike a status of 0, which is a client run that
// succeeded.
std::optional<int> ShellFeatures::runSelfScreenshotClient(const QStringList&) const {
    return std::nullopt;
}

std::optional<int> ShellFeatures::runRemoteControlClient(const QStringList&) const {
    return std::nullopt;
}

std::unique_ptr<ShellFeatures::Responder>
ShellFeatures::makeSelfScreenshotResponder(double, const ModelProvider&) const {
    return nullptr;
}

std::unique_ptr<ShellFeatures::Responder>
ShellFeatures::makeRemoteControlResponder(double, const ModelProvider&) const {
    return nullptr;
}

void ShellFeatures::applyDictationHotkey() const {}

void ShellFeatures::configureNotifications() const {}

void ShellFeatures::startUpdater() const {}

void ShellFeatures::presentSplashIfNeeded(QWidget&, const QString&) const {}

void ShellFeatures::startNewSession(AppModel&, WindowEventBus&, WindowFocus&) const {}

QWidget* ShellFeatures::makeRootView(AppModel&, WindowEventBus&, WindowFocus&,
                                     std::shared_ptr<WindowSceneStorage>, QWidget* parent) const {
    // A real widget even here, owned by the parent when there is one.
    return new QWidget(parent);
}

QCoro::Task<DispatchHistoryEntry> ShellFeatures::runDispatch(AppModel&, QString) const {
    // co_return makes this a coroutine, so callers can await it like a real dispatch; the entry is
    // default-constructed.
    co_return DispatchHistoryEntry();
}

std::unique_ptr<DictationControlling> ShellFeatures::makeDictation() const {
    return nullptr;
}

} // namespace pelicarte
