#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

namespace pelicarte {

// What the session windows' parts ask of the application's windows.
class SessionWindowOpening {
public:
    virtual ~SessionWindowOpening() = default;

    // Opens the session's window, or brings forward the one already open.
    virtual void requestSessionWindow(const SessionWindowKey& key) = 0;
    // Opens another main window.
    virtual void requestMainWindow() = 0;
    // Brings the frontmost main window to the front.
    virtual void raiseMainWindow() = 0;
};

} // namespace pelicarte
