/*
 * Turns the spelled-out name of a cursor style into its enum value by scanning a fixed table, with
 * nullopt for a name not listed; a new CursorStyle needs its own row here to be found by name.
 */
#include "Kestrix/engine/TerminalOptions.h"

#include <array>
#include <utility>

namespace kestrix {

std::optional<CursorStyle> cursorStyleFromString(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, CursorStyle>, 6> names{{
        {"blinkBlock", CursorStyle::blinkBlock},
        {"steadyBlock", CursorStyle::steadyBlock},
        {"blinkUnderline", CursorStyle::blinkUnderline},
        {"steadyUnderline", CursorStyle::steadyUnderline},
        {"blinkBar", CursorStyle::blinkBar},
        {"steadyBar", CursorStyle::steadyBar},
    }};
    for (const auto& [text, style] : names) {
        if (text == name) {
            return style;
        }
    }
    return std::nullopt;
}

} // namespace kestrix
