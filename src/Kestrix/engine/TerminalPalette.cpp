/*
 * Derives the terminal's palette from sixteen installed base colours and keeps the derived
 * defaults beside the working copy that programs change. Colours passed to install show only after
 * the next rebuild, which also discards every change made through set.
 */
#include "Kestrix/engine/TerminalPalette.h"

namespace kestrix {

TerminalPalette::TerminalPalette() : installedColors_(Color::terminalAppColors()) {}

void TerminalPalette::rebuild(Ansi256PaletteStrategy strategy, const Color& background,
                              const Color& foreground) {
    defaultAnsiColors_ = strategy == Ansi256PaletteStrategy::xterm
                             ? Color::generateXtermPalette(installedColors_)
                             : Color::generateBase16LabPalette(
                                   installedColors_, background, foreground,
                                   strategy == Ansi256PaletteStrategy::base16LabHarmonious);
    ansiColors_ = defaultAnsiColors_;
}

// A list of another length is refused and the earlier colours stay.
bool TerminalPalette::install(const std::vector<Color>& colors) {
    if (colors.size() != 16) {
        return false;
    }
    installedColors_ = colors;
    return true;
}

bool TerminalPalette::set(size_t index, const Color& color) {
    if (index >= ansiColors_.size()) {
        return false;
    }
    ansiColors_[index] = color;
    return true;
}

} // namespace kestrix
