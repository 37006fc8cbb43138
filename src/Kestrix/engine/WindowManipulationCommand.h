/*
 * Carries one window operation as a plain value: a kind and two integers, with no behaviour beyond
 * comparison.
 */
#pragma once

#include <cstdint>

namespace kestrix {

// A decoded window operation (CSI ... t); the two arguments carry the payload where a kind has one.
struct WindowManipulationCommand {
    enum class Kind : uint8_t {
        moveWindowTo,
        resizeWindowTo,
        resizeTo,
        resizeTerminal,
        resizeToLines,
        deiconifyWindow,
        iconifyWindow,
        bringToFront,
        sendToBack,
        refreshWindow,
        restoreMaximizedWindow,
        maximizeWindow,
        maximizeWindowVertically,
        maximizeWindowHorizontally,
        undoFullScreen,
        switchToFullScreen,
        toggleFullScreen,
        reportTerminalState,
        reportTerminalPosition,
        reportTextAreaPosition,
        reportTextAreaPixelDimension,
        reportTerminalWindowPixelDimension,
        reportSizeOfScreenInPixels,
        reportCellSizeInPixels,
        reportTextAreaCharacters,
        reportScreenSizeCharacters,
        reportIconLabel,
        reportWindowTitle,
    };

    // A default-constructed command is a refreshWindow with both arguments 0, so a kind has to be
    // set for anything else.
    Kind kind = Kind::refreshWindow;
    int first = 0;
    int second = 0;

    // Compares all three fields, so two commands of one kind differ when their arguments do, even
    // if that kind gives the arguments no meaning.
    friend bool operator==(const WindowManipulationCommand&,
                           const WindowManipulationCommand&) = default;
};

} // namespace kestrix
