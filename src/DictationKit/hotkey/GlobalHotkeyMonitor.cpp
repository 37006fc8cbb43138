/*
 * Reserves a key combination on the X root window and turns the resulting events into one pressed
 * and one released call per physical press. Registration drops the old grab, opens the connection
 * on first use and grabs the new keys. After that a socket notifier drives readEvents, which
 * filters the events and calls the monitor in the shared slot. The connection outlives a change of
 * shortcut and closes with the monitor.
 */
#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"

#include "DictationKit/log/DictationLogging.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a field "explicit", a C++ keyword.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace dictation {

GlobalHotkeyMonitor* GlobalHotkeyMonitor::sharedInstance = nullptr;

namespace {

// The grab must hold whatever the state of NumLock (Mod2) and CapsLock.
constexpr std::uint32_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

bool onX11() {
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_window_t rootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Without it a held key sends a release before every repeated press.
void enableDetectableAutoRepeat(xcb_connection_t* connection) {
    // The replies carry nothing needed here, but each must be freed. XKB has to be announced with
    // the first request before the server accepts the second.
    free(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    free(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr));
}

// Several physical keys may carry the same symbol, so all their keycodes are collected. A symbol
// missing from the layout gives an empty list, and grabbing that list reserves nothing.
QList<std::uint8_t> keycodesOf(xcb_connection_t* connection, std::uint32_t keysym) {
    QList<std::uint8_t> keycodes;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
            keycodes.append(*code);
        free(codes);
    }
    xcb_key_symbols_free(symbols);
    return keycodes;
}

} // namespace

GlobalHotkeyMonitor::GlobalHotkeyMonitor() = default;

std::optional<QString> GlobalHotkeyMonitor::unavailableReason() {
    if (onX11())
        return std::nullopt;
    return QStringLiteral("System-wide shortcuts need an X11 desktop; this one runs on %1, which "
                          "does not let an application reserve a key combination.")
        .arg(qGuiApp ? QGuiApplication::platformName() : QStringLiteral("no display"));
}

GlobalHotkeyMonitor::~GlobalHotkeyMonitor() {
    unregister();
    if (sharedInstance == this)
        sharedInstance = nullptr;
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

// The old grab is released while grab_ still describes it. The shared slot is taken before the
// connection is tried, so this monitor holds it even when the display cannot be reached.
void GlobalHotkeyMonitor::registerOption(const HotkeyOption& option) {
    unregister();
    sharedInstance = this;
    if (!connectToDisplay())
        return;
    Grab wanted{keycodesOf(connection_, option.keyCode), option.modifiers};
    grab(wanted, true);
    grab_ = std::move(wanted);
}

void GlobalHotkeyMonitor::unregister() {
    if (grab_ && connection_)
        grab(*grab_, false);
    grab_.reset();
    // A press still held at this point is forgotten, so the next grab starts with the key up and
    // its first press is reported.
    keyDown_ = false;
}

bool GlobalHotkeyMonitor::connectToDisplay() {
    if (connection_)
        return true;
    if (!onX11()) {
        qCWarning(dictationLog) << "Global keys are unavailable: the desktop is not X11";
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        qCWarning(dictationLog) << "Global keys are unavailable: no X connection";
        xcb_disconnect(connection);
        return false;
    }
    // Stored only after the connection has proved good, so a failed attempt leaves the member null
    // and the next registration tries again.
    connection_ = connection;
    enableDetectableAutoRepeat(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readEvents(); });
    return true;
}

// The server matches modifiers exactly, so every lock combination needs its own request: one
// keycode with Ctrl+Alt gives four grabs, for no lock, CapsLock, NumLock and both. Ungrabbing must
// walk the same set.
void GlobalHotkeyMonitor::grab(const Grab& keys, bool on) {
    const xcb_window_t root = rootOf(connection_);
    for (std::uint8_t keycode : keys.keycodes) {
        for (std::uint32_t variant : lockVariants) {
            const auto modifiers = std::uint16_t(keys.modifiers | variant);
            if (on)
                xcb_grab_key(connection_, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC);
            else
                xcb_ungrab_key(connection_, keycode, root, modifiers);
        }
    }
    // No reply is awaited, so without the flush the requests could stay in xcb's output buffer.
    xcb_flush(connection_);
}

void GlobalHotkeyMonitor::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const std::uint8_t type = event->response_type & 0x7f;
        // While the grab holds, the modifiers' own releases come here too: only the grabbed key
        // counts, or a modifier let go first would end the press and a repeat would start another.
        const bool grabbedKey =
            (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && grab_ &&
            grab_->keycodes.contains(reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
        free(event);
        if (!grabbedKey)
            continue;
        GlobalHotkeyMonitor* target = sharedInstance;
        // Auto-repeat of a held key arrives as press, press, press, release, and only the first
        // press passes. The flag is set before the callback, so a callback that registers another
        // option leaves it cleared.
        if (type == XCB_KEY_PRESS && !keyDown_) {
            keyDown_ = true;
            if (target && target->onPressed)
                target->onPressed();
        } else if (type == XCB_KEY_RELEASE && keyDown_) {
            keyDown_ = false;
            if (target && target->onReleased)
                target->onReleased();
        }
    }
}

} // namespace dictation
