/*
 * Creates, fills and shows the floating panel for an attached engine. State set before the panel
 * exists is remembered and applied when ensureWindow makes it. Showing needs a live engine for the
 * first creation only; hiding does not create a panel.
 */
#include "DictationKit/panel/DictationHUDController.h"

#include "DictationKit/desktop/DesktopWindows.h"
#include "DictationKit/panel/DictationHUDView.h"

#include <QGuiApplication>
#include <QScreen>

namespace dictation {

namespace {

constexpr int screenMargin = 16;

} // namespace

DictationHUDController::DictationHUDController() = default;

DictationHUDController::~DictationHUDController() = default;

void DictationHUDController::attach(QObject* engine, const QString& appName,
                                    DictationHUDActions actions) {
    engine_ = engine;
    appName_ = appName;
    actions_ = std::move(actions);
}

void DictationHUDController::setState(const DictationHUDState& state) {
    state_ = state;
    if (window_) {
        window_->setState(state);
        window_->adjustSize();
    }
}

// The callbacks look up engine_ and actions_ at the click, not when they are made, so a later
// attach also changes what an existing panel's buttons do. They capture this, which holds because
// the controller owns the panel. An empty action is skipped.
DictationHUDActions DictationHUDController::whileEngineLives() const {
    const auto guarded = [this](std::function<void()> DictationHUDActions::*action) {
        return [this, action] {
            if (engine_ && actions_.*action)
                (actions_.*action)();
        };
    };
    return {guarded(&DictationHUDActions::stop), guarded(&DictationHUDActions::dismiss)};
}

void DictationHUDController::ensureWindow() {
    if (window_ || !engine_)
        return;
    window_ = std::make_unique<DictationHUDView>(appName_, whileEngineLives());
    window_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setWindowTitle(appName_);
    window_->setState(state_);
    // The size must be settled before the move, which uses the width to align the right edge.
    window_->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: an area 1920 wide from 0 and a
        // 300-wide panel give x = 1919 + 1 - 300 - 16 = 1604.
        window_->move(area.right() + 1 - window_->width() - screenMargin,
                      area.top() + screenMargin);
    }
}

// On every desktop, above the others, in no taskbar or pager: what the window manager reads when
// it maps the window, and is asked for again once it is shown.
void DictationHUDController::markAsPanel() {
    // These window states are X11 hints, so other platforms skip them and do not create desktop_.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (!desktop_)
        desktop_ = std::make_unique<DesktopWindows>();
    // winId creates the native window if there is none yet, so the states can be set before it is
    // first shown.
    const auto window = quint32(window_->winId());
    desktop_->addWindowStates(window, {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE",
                                       "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    desktop_->showOnAllDesktops(window);
}

void DictationHUDController::setVisible(bool visible) {
    if (!visible) {
        if (window_)
            window_->hide();
        return;
    }
    ensureWindow();
    if (!window_)
        return;
    markAsPanel();
    window_->show();
    window_->raise();
    markAsPanel();
}

} // namespace dictation
