#pragma once

#include "DictationKit/hotkey/HotkeyOption.h"

namespace pelicarte {

// What the settings change of the system-wide dictation shortcut; each change is kept in the
// user defaults.
class TerminalDictationHotkeyAsking {
public:
    virtual void setEnabled(bool enabled) = 0;
    virtual void setHotkey(const dictation::HotkeyOption& option) = 0;

protected:
    ~TerminalDictationHotkeyAsking() = default;
};

} // namespace pelicarte
