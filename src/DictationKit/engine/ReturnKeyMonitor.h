#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

namespace dictation {

// Reports every Return and keypad Enter pressed in any window: XInput2 raw key presses on the X
// root window, over a connection of its own. The keys still reach their window; without X11 or
// XInput2 it reports nothing. GUI thread only.
class ReturnKeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit ReturnKeyMonitor(std::function<void()> onReturn, QObject* parent = nullptr);
    ~ReturnKeyMonitor() override;

private:
    bool selectRawKeyPresses();
    void readEvents();

    std::function<void()> onReturn_;
    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* symbols_ = nullptr;
    std::uint8_t xinputOpcode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace dictation
