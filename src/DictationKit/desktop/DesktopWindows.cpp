/*
 * Reads the windows of other applications from the X server, asks the window manager to activate
 * or alter them, and waits until a change shows. It holds one xcb connection of its own from
 * construction to destruction. Queries block for a reply, and a failed one is reported as an empty
 * or zero value. Changes to mapped windows are only requests that the window manager may carry out
 * later or refuse, which is why the waiting methods poll the actual state.
 */
#include "DictationKit/desktop/DesktopWindows.h"

#include "DictationKit/log/DictationLogging.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace dictation {

namespace {

// xcb allocates replies with malloc, so they must go back through free and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The window manager tells pagers' and taskbars' requests from an application's own: it grants
// them without weighing focus stealing.
constexpr quint32 pagerSource = 2;

// A property of 32-bit values (windows, atoms, cardinals).
QList<quint32> asWords(const QByteArray& bytes) {
    // Eight bytes make two values; leftover bytes that do not fill a value are dropped.
    QList<quint32> windows(bytes.size() / qsizetype(sizeof(quint32)));
    // An empty list has no storage, and memcpy must not be given a null pointer.
    if (!windows.isEmpty())
        std::memcpy(windows.data(), bytes.constData(), size_t(windows.size()) * sizeof(quint32));
    return windows;
}

} // namespace

DesktopWindows::DesktopWindows() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed connection must still be disconnected.
    if (xcb_connection_has_error(connection)) {
        qCWarning(dictationLog) << "Other windows are out of reach: no X connection";
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Looked up once, because activeWindow runs on each pass of the wait loops and a lookup costs
    // a round trip.
    activeWindowAtom_ = atom("_NET_ACTIVE_WINDOW");
}

DesktopWindows::~DesktopWindows() {
    if (connection_)
        xcb_disconnect(connection_);
}

// The 0 lets the server create an atom that does not exist yet; XCB_ATOM_NONE then means that the
// request itself failed.
quint32 DesktopWindows::atom(const char* name) const {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}

// An empty result stands for a missing property, one of another type, a vanished window or no
// connection. The length limit counts 32-bit units: 65536 of them, or 262144 bytes.
QByteArray DesktopWindows::property(quint32 window, quint32 name, quint32 type) const {
    if (!connection_ || window == 0)
        return {};
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type != type)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Reads a list kept on the root window, where the window manager publishes its state.
QList<quint32> DesktopWindows::windowList(quint32 name) const {
    return asWords(property(root_, name, XCB_ATOM_WINDOW));
}

// Zero means that no active window is known.
quint32 DesktopWindows::activeWindow() const {
    const QList<quint32> active = windowList(activeWindowAtom_);
    return active.isEmpty() ? 0 : active.first();
}

// Prefers the UTF-8 title and falls back to the older property, whose STRING type is Latin-1 by
// definition.
QString DesktopWindows::title(quint32 window) const {
    const QByteArray utf8 = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

std::optional<RunningApplication> DesktopWindows::application(quint32 window) const {
    if (!connection_ || window == 0)
        return std::nullopt;
    RunningApplication app;
    app.window = window;
    // A window need not state its process; pid then keeps its default.
    const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (const QList<quint32> values = asWords(pid); !values.isEmpty())
        app.pid = values.first();
    // WM_CLASS holds the instance and then the class, each ending in a NUL.
    const QList<QByteArray> wmClass =
        property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "term\0Term\0" splits into "term", "Term" and an empty piece, so index 1 is the class. A
    // missing property splits into one empty piece and is skipped.
    if (wmClass.size() > 1)
        app.bundleIdentifier = QString::fromLatin1(wmClass[1]);
    app.name = title(window);
    return app;
}

// A window without a type counts as normal; one that gives types must include the normal one.
// Windows that ask to stay off the taskbar are left out.
bool DesktopWindows::listsAsApplication(quint32 window) const {
    const QList<quint32> types =
        asWords(property(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM));
    if (!types.isEmpty() && !types.contains(atom("_NET_WM_WINDOW_TYPE_NORMAL")))
        return false;
    const QList<quint32> states = asWords(property(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM));
    return !states.contains(atom("_NET_WM_STATE_SKIP_TASKBAR"));
}

QList<RunningApplication> DesktopWindows::applications() const {
    QList<RunningApplication> apps;
    for (quint32 window : windowList(atom("_NET_CLIENT_LIST"))) {
        if (!listsAsApplication(window))
            continue;
        if (std::optional<RunningApplication> app = application(window))
            apps.append(*app);
    }
    return apps;
}

// The window must still exist, and so must its process if the pid is known.
bool DesktopWindows::isAlive(const RunningApplication& app) const {
    if (!connection_ || app.window == 0)
        return false;
    const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, app.window), nullptr));
    if (!attributes)
        return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but may
    // not be signalled. A pid of zero or less must not reach kill, which would take it for a
    // process group.
    return app.pid <= 0 || ::kill(pid_t(app.pid), 0) == 0 || errno == EPERM;
}

// The event goes to the root window with the masks the window manager listens on, while
// message.window names the window concerned.
void DesktopWindows::sendToWindowManager(quint32 window, quint32 type,
                                         const std::array<quint32, 5>& data) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.cbegin(), data.cend(), message.data.data32);
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests; without the flush the message could wait until a later call.
    xcb_flush(connection_);
}

// Returns before anything has happened; awaitActive or awaitFocused tells whether the window came
// to the front.
void DesktopWindows::requestActivation(quint32 window) const {
    if (!connection_ || window == 0)
        return;
    sendToWindowManager(window, activeWindowAtom_,
                        {pagerSource, XCB_CURRENT_TIME, activeWindow(), 0, 0});
}

// A window that no longer exists gives no reply and counts as not unmapped.
bool DesktopWindows::isUnmapped(quint32 window) const {
    const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
}

// Replaces the whole property, so a caller that wants to keep old values must pass them too.
void DesktopWindows::setWords(quint32 window, quint32 name, quint32 type,
                              const QList<quint32>& words) const {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, name, type, 32,
                        quint32(words.size()), words.constData());
    // A round trip, not only a flush: the toolkit maps the window over its own connection next,
    // and the server may take that map first and hand the window manager the old properties.
    const ReplyPtr<xcb_get_input_focus_reply_t> processed(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void DesktopWindows::addWindowStates(quint32 window, const QList<QByteArray>& states) const {
    if (!connection_ || window == 0)
        return;
    const quint32 stateAtom = atom("_NET_WM_STATE");
    QList<quint32> atoms;
    for (const QByteArray& state : states)
        atoms.append(atom(state.constData()));
    // Before a window is mapped its states are set directly and the window manager reads them on
    // mapping; afterwards they are changed by request.
    if (isUnmapped(window)) {
        // The existing states are carried over, since setWords would erase them, and a state
        // already present is not added twice.
        QList<quint32> current = asWords(property(window, stateAtom, XCB_ATOM_ATOM));
        for (quint32 added : std::as_const(atoms)) {
            if (!current.contains(added))
                current.append(added);
        }
        setWords(window, stateAtom, XCB_ATOM_ATOM, current);
        return;
    }
    // One request names at most two states.
    constexpr quint32 add = 1;
    // Three states take two messages: the first two together, then the third with 0, which value
    // returns past the end and which means no second state.
    for (qsizetype index = 0; index < atoms.size(); index += 2)
        sendToWindowManager(window, stateAtom,
                            {add, atoms[index], atoms.value(index + 1), pagerSource, 0});
}

void DesktopWindows::showOnAllDesktops(quint32 window) const {
    if (!connection_ || window == 0)
        return;
    constexpr quint32 allDesktops = 0xffffffff;
    const quint32 desktopAtom = atom("_NET_WM_DESKTOP");
    // The same split as in addWindowStates: a direct write before mapping, a request after it.
    if (isUnmapped(window))
        setWords(window, desktopAtom, XCB_ATOM_CARDINAL, {allDesktops});
    else
        sendToWindowManager(window, desktopAtom, {allDesktops, pagerSource, 0, 0, 0});
}

// Blocks the calling thread. The condition is tested before the clock, so a limit of 0 still tests
// once. With a limit of 12 and quick tests it looks at about 0, 5, 10 and 15 ms and then gives up.
bool DesktopWindows::awaitTrue(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= milliseconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool DesktopWindows::awaitActive(quint32 window, int milliseconds) const {
    return awaitTrue([&] { return activeWindow() == window; }, milliseconds);
}

// A failed query gives XCB_WINDOW_NONE, which also ends the climb in hasInputFocus.
quint32 DesktopWindows::parent(quint32 window) const {
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    return tree ? tree->parent : quint32(XCB_WINDOW_NONE);
}

// The focus may lie on a child of the window, so the search climbs from the focused window through
// its parents until it meets the window or runs out.
bool DesktopWindows::hasInputFocus(quint32 window) const {
    if (!connection_ || window == 0)
        return false;
    const ReplyPtr<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // None and PointerRoot (0 and 1) name no window; the root is nobody's inside.
    quint32 focused = focus ? focus->focus : quint32(XCB_WINDOW_NONE);
    while (focused > quint32(XCB_INPUT_FOCUS_POINTER_ROOT) && focused != root_ && focused != window)
        focused = parent(focused);
    return focused == window;
}

// Stricter than awaitActive: the active window is what the window manager announces, the input
// focus is where the server sends keys, and the two need not change at the same moment.
bool DesktopWindows::awaitFocused(quint32 window, int milliseconds) const {
    return awaitTrue([&] { return activeWindow() == window && hasInputFocus(window); },
                     milliseconds);
}

// Asks for an event on each property change of the root window, such as a new active window. The
// events queue on this connection until they are taken off.
void DesktopWindows::watchRootProperties() const {
    if (!connection_)
        return;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

void DesktopWindows::discardEvents() const {
    if (!connection_)
        return;
    // Polling does not wait: it returns null once no event is at hand. Each event is malloc memory
    // that the caller must free.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event);
}

} // namespace dictation
