#pragma once

#include "DictationKit/desktop/RunningApplication.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>
#include <optional>

struct xcb_connection_t;

namespace dictation {

// The X desktop as its window manager presents it (the EWMH root properties), over an xcb
// connection of its own to $DISPLAY: the active window, the managed windows and the process,
// class and title behind each, and activation requests. Without an X server every query comes
// back empty. One thread at a time.
class DesktopWindows {
public:
    DesktopWindows();
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows&) = delete;
    DesktopWindows& operator=(const DesktopWindows&) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    quint32 root() const { return root_; }

    // 0 when no window is active.
    quint32 activeWindow() const;
    std::optional<RunningApplication> application(quint32 window) const;
    // The managed windows that stand for applications (normal windows the taskbar lists), in the
    // window manager's order.
    QList<RunningApplication> applications() const;
    // Its window still exists and so does its process.
    bool isAlive(const RunningApplication& application) const;

    // Asks the window manager to activate the window, as a pager does.
    void requestActivation(quint32 window) const;
    // Whether the window is active within the time, looking every few milliseconds.
    bool awaitActive(quint32 window, int milliseconds) const;
    // Whether the X input focus is on the window or on a window inside it: only then do keys
    // posted through XTest reach it. The window manager's record of the active window can name
    // a window that does not have the focus yet, or no longer has it.
    bool hasInputFocus(quint32 window) const;
    // Whether the window is both active and focused within the time, looking every few
    // milliseconds.
    bool awaitFocused(quint32 window, int milliseconds) const;

    // Adds the _NET_WM_STATE states (atom names) to a window of this process: to its property
    // while it is not shown, through the window manager once it is.
    void addWindowStates(quint32 window, const QList<QByteArray>& states) const;
    // Puts a window of this process on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF), in the same way.
    void showOnAllDesktops(quint32 window) const;

    // Property changes of the root window (the active window among them) arrive as events.
    void watchRootProperties() const;
    // The atom of _NET_ACTIVE_WINDOW, for telling its change events apart.
    quint32 activeWindowAtom() const { return activeWindowAtom_; }
    // Drops the events nobody reads (keyboard mapping notices reach every client).
    void discardEvents() const;

private:
    quint32 atom(const char* name) const;
    QByteArray property(quint32 window, quint32 name, quint32 type) const;
    QList<quint32> windowList(quint32 name) const;
    QString title(quint32 window) const;
    bool isUnmapped(quint32 window) const;
    void setWords(quint32 window, quint32 name, quint32 type, const QList<quint32>& words) const;
    void sendToWindowManager(quint32 window, quint32 type,
                             const std::array<quint32, 5>& data) const;
    bool listsAsApplication(quint32 window) const;
    quint32 parent(quint32 window) const;
    static bool awaitTrue(const std::function<bool()>& condition, int milliseconds);

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 activeWindowAtom_ = 0;
};

} // namespace dictation
