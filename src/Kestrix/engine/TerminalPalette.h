#pragma once

#include "Kestrix/buffer/Ansi256PaletteStrategy.h"
#include "Kestrix/buffer/Color.h"

#include <optional>
#include <vector>

namespace kestrix {

// The 256 palette colours: the 16 the host installed, the defaults derived from them, and the
// current colours programs change one by one.
class TerminalPalette {
public:
    TerminalPalette();

    // Derives the defaults from the installed colours and makes them current.
    void rebuild(Ansi256PaletteStrategy strategy, const Color& background, const Color& foreground);
    // Takes exactly 16 colours; any other count is refused.
    bool install(const std::vector<Color>& colors);
    void resetAll() { ansiColors_ = defaultAnsiColors_; }
    // False for an index past the palette.
    bool set(size_t index, const Color& color);

    const std::vector<Color>& ansiColors() const { return ansiColors_; }
    const std::vector<Color>& defaultAnsiColors() const { return defaultAnsiColors_; }
    const std::vector<Color>& installedColors() const { return installedColors_; }

private:
    std::vector<Color> installedColors_;
    std::vector<Color> defaultAnsiColors_;
    std::vector<Color> ansiColors_;
};

} // namespace kestrix
