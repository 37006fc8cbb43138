#pragma once

#include "PelicarteKit/events/Published.h"

#include "DictationKit/hotkey/HotkeyOption.h"

namespace pelicarte {

// The system-wide dictation shortcut as the settings show it.
class TerminalDictationHotkeyReading {
public:
    // Whether the shortcut is reserved.
    virtual const Published<bool>& isEnabled() const = 0;
    // The key combination it uses.
    virtual const Published<dictation::HotkeyOption>& selectedHotkey() const = 0;

protected:
    ~TerminalDictationHotkeyReading() = default;
};

} // namespace pelicarte
