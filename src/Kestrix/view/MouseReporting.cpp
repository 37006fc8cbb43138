/*
 * Encodes held modifier keys into the button flags of a mouse report, and turns the size of a
 * wheel movement into a number of steps.
 */
#include "Kestrix/view/MouseReporting.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

int MouseReporting::withModifiers(int flags, Terminal::MouseMode mode, Modifiers modifiers) {
    using Mode = Terminal::MouseMode;
    if (mode != Mode::vt200 && mode != Mode::buttonEventTracking && mode != Mode::anyEvent) {
        return flags;
    }
    return flags | (modifiers.shift ? 4 : 0) | (modifiers.alt ? 8 : 0) |
           (modifiers.control ? 16 : 0);
}

int MouseReporting::buttonFlags(Terminal::MouseMode mode, bool release, Modifiers modifiers) {
    return withModifiers(release ? 3 : 0, mode, modifiers);
}

// The sign is dropped, so direction is the caller's concern. Truncation comes first: 1.9 gives 1
// step, -3.7 gives 3, 12 gives 50 on a 50-row terminal.
int MouseReporting::wheelStepCount(double delta, int terminalRows) {
    const double magnitude = std::trunc(std::fabs(delta));
    if (magnitude <= 1) {
        return 1;
    }
    if (magnitude <= 5) {
        return 3;
    }
    if (magnitude <= 9) {
        return 10;
    }
    return std::max(terminalRows, 20);
}

} // namespace kestrix
