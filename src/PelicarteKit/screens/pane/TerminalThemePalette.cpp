/*
 * Looks up each theme's background and foreground in one switch, so the two public functions draw
 * on the same pair.
 */
#include "PelicarteKit/screens/pane/TerminalThemePalette.h"

namespace pelicarte::TerminalThemePalette {

namespace {

// Written as 0xRRGGBB, with the alpha byte left at zero.
struct Pair {
    QRgb background;
    QRgb foreground;
};

Pair pairOf(TerminalTheme theme) {
    switch (theme) {
    case TerminalTheme::light:
        return {0xFAFAFA, 0x1A1A1A};
    case TerminalTheme::dark:
        return {0x000000, 0xEDEDED};
    case TerminalTheme::mint:
        return {0xE3F4EA, 0x14342A};
    case TerminalTheme::rose:
        return {0xFBE8EC, 0x3A1722};
    case TerminalTheme::sky:
        return {0xE4EEF9, 0x15263A};
    case TerminalTheme::lavender:
        return {0xECE7F8, 0x271A3D};
    case TerminalTheme::peach:
        return {0xFCEBDD, 0x3C2415};
    case TerminalTheme::lemon:
        return {0xF7F4D9, 0x33310F};
    case TerminalTheme::sage:
        return {0xE8EEE0, 0x20301A};
    case TerminalTheme::sand:
        return {0xF3ECE0, 0x332A18};
    }
    // Reached only by a value that matches no case; it gets the same pair as light.
    return {0xFAFAFA, 0x1A1A1A};
}

} // namespace

QColor background(TerminalTheme theme) {
    // fromRgb ignores the alpha byte, so 0xFAFAFA becomes an opaque 250, 250, 250 and not a
    // transparent colour.
    return QColor::fromRgb(pairOf(theme).background);
}

QColor foreground(TerminalTheme theme) {
    return QColor::fromRgb(pairOf(theme).foreground);
}

} // namespace pelicarte::TerminalThemePalette
