#pragma once

namespace kestrix {

// How palette entries 16 to 255 are derived from the base colours.
enum class Ansi256PaletteStrategy {
    xterm,
    base16Lab,
    base16LabHarmonious,
};

} // namespace kestrix
