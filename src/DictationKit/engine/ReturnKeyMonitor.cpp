/*
 * Opens a private X connection, asks the server for raw key presses and calls the given function
 * when one of them is Return or keypad Enter. The constructor does the set-up, and a
 * QSocketNotifier then runs readEvents whenever the socket has data. If any step of the set-up
 * fails, no notifier exists and the object stays idle until it is destroyed.
 */
#include "DictationKit/engine/ReturnKeyMonitor.h"

#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace dictation {

namespace {

constexpr xcb_keysym_t returnKeysym = 0xff0d;
constexpr xcb_keysym_t keypadEnterKeysym = 0xff8d;

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

ReturnKeyMonitor::ReturnKeyMonitor(std::function<void()> onReturn, QObject* parent)
    : QObject(parent), onReturn_(std::move(onReturn)) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) || !selectRawKeyPresses())
        return;
    symbols_ = xcb_key_symbols_alloc(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ReturnKeyMonitor::readEvents);
}

// The notifier goes first, since it watches the descriptor that xcb_disconnect closes. The
// disconnect also runs after a failed set-up, because xcb_connect returns an object to be released
// even on error.
ReturnKeyMonitor::~ReturnKeyMonitor() {
    notifier_.reset();
    if (symbols_)
        xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

bool ReturnKeyMonitor::selectRawKeyPresses() {
    const char name[] = "XInputExtension";
    const Owned<xcb_query_extension_reply_t> extension(
        xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, sizeof(name) - 1, name), nullptr),
        &std::free);
    if (!extension || !extension->present)
        return false;
    xinputOpcode_ = extension->major_opcode;
    // Raw events need XInput 2.0 announced by the client before it selects them.
    const Owned<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 0),
                                         nullptr),
        &std::free);
    if (!version || version->major_version < 2)
        return false;
    // The request expects the mask words directly behind the head. The length 1 in the head
    // announces the single 32-bit word in bits.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const Owned<xcb_generic_error_t> error(
        xcb_request_check(connection_,
                          xcb_input_xi_select_events_checked(connection_, root, 1, &mask.head)),
        &std::free);
    return !error;
}

void ReturnKeyMonitor::readEvents() {
    // The queue is drained completely, because events already read into xcb's buffer do not wake
    // the notifier again. The callback must not destroy this monitor, as the loop goes on using
    // its connection.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const Owned<xcb_generic_event_t> owned(event, &std::free);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != xinputOpcode_ || generic->event_type != XCB_INPUT_RAW_KEY_PRESS)
            continue;
        const auto* press = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
        // Column 0 is the key's symbol without modifiers, so Shift+Return counts as Return too.
        const xcb_keysym_t keysym =
            xcb_key_symbols_get_keysym(symbols_, xcb_keycode_t(press->detail), 0);
        if (keysym == returnKeysym || keysym == keypadEnterKeysym)
            onReturn_();
    }
}

} // namespace dictation
