#pragma once

#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// The rules that decide whether and how a mouse or wheel event becomes a report for the host.
struct MouseReporting {
    struct Modifiers {
        bool shift = false;
        bool alt = false;
        bool control = false;
    };

    // Reports are wanted by the view, and Shift goes to the host only when it asked for it.
    static bool eligible(bool allowMouseReporting, bool shift, bool mouseShiftCapture) {
        return allowMouseReporting && (!shift || mouseShiftCapture);
    }
    // The button flags of a primary-button report (release code 3), with the modifiers in the
    // modes that carry them.
    static int buttonFlags(Terminal::MouseMode mode, bool release, Modifiers modifiers);
    // Adds Shift 4, Alt 8 and Control 16 in vt200, button-event and any-event modes.
    static int withModifiers(int flags, Terminal::MouseMode mode, Modifiers modifiers);
    // How many lines or reports one wheel event of magnitude `delta` (in notches) makes.
    static int wheelStepCount(double delta, int terminalRows);
};

} // namespace kestrix
