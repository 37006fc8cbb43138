#pragma once

#include <string>
#include <sys/types.h>

namespace pelicarte::testing {

// A private X server (Xvfb, 1600x1000) for windows that must never reach the user's display,
// optionally with openbox managing its windows as a desktop would. While it lives, DISPLAY points
// at it, Qt uses it and OpenGL draws in software. Needs no Qt, so it can start before the
// application object.
class PrivateDisplay {
public:
    enum class WindowManager { none, openbox };

    explicit PrivateDisplay(WindowManager windowManager = WindowManager::none);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool isRunning() const { return m_server > 0; }

    // Starts openbox on the display (a no-op when it runs); it stops with the display.
    void startWindowManager();

    // Before a window manager starts: forgets the mark a previous one left on the root window.
    static void clearWindowManagerMark();
    // Waits, up to ten seconds, until a window manager has marked the root window as its own
    // (it does once it manages the screen); false when none does.
    static bool waitForWindowManager();

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_windowManagerHome;
};

} // namespace pelicarte::testing
