#pragma once

#include "DictationKit/hotkey/HotkeyOption.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace dictation {

// One HotkeyOption as a system-wide key: a passive grab on the X root window over a connection
// of the monitor's own. Every grabbed press and release goes to the monitor that registered last
// (the shared slot), whichever monitor's grab caught it; auto-repeats while the key is held are
// ignored. A refused grab, and any desktop without X11, simply deliver nothing. GUI thread only.
class GlobalHotkeyMonitor {
public:
    GlobalHotkeyMonitor();
    // Ungrabs, and empties the shared slot when it names this monitor.
    virtual ~GlobalHotkeyMonitor();
    GlobalHotkeyMonitor(const GlobalHotkeyMonitor&) = delete;
    GlobalHotkeyMonitor& operator=(const GlobalHotkeyMonitor&) = delete;

    // Why no system-wide key can work on this desktop; none where it can (X11).
    static std::optional<QString> unavailableReason();

    // Replaces this monitor's grab and makes it the one that receives presses.
    virtual void registerOption(const HotkeyOption& option);
    // Drops this monitor's grab; the slot and the callbacks stay.
    virtual void unregister();

    std::function<void()> onPressed;
    std::function<void()> onReleased;

private:
    struct Grab {
        QList<std::uint8_t> keycodes;
        std::uint32_t modifiers = 0;
    };

    bool connectToDisplay();
    void grab(const Grab& grab, bool on);
    void readEvents();

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<Grab> grab_;
    bool keyDown_ = false;

    static GlobalHotkeyMonitor* sharedInstance;
};

} // namespace dictation
