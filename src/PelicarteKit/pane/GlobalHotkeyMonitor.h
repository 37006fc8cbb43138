#pragma once

#include "PelicarteKit/pane/HotkeyOption.h"

#include <functional>

namespace pelicarte {

// A system-wide key combination: registering one drops the earlier registration; each press
// calls onPressed on the GUI thread.
class GlobalHotkeyMonitor {
public:
    virtual ~GlobalHotkeyMonitor() = default;
    virtual void registerOption(const HotkeyOption& option) = 0;
    virtual void unregister() = 0;

    std::function<void()> onPressed;
};

} // namespace pelicarte
