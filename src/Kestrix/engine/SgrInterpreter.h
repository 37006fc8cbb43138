#pragma once

#include "Kestrix/buffer/Attribute.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrix {

class Terminal;

// Select Graphic Rendition: applies a parameter list, with the separators the parser kept between
// its parameters (":" or ";"), to the attribute new cells get.
struct SgrInterpreter {
    using Params = std::span<const int64_t>;
    using Separators = std::span<const uint8_t>;

    // Unknown codes are skipped and reported through the terminal's log.
    static void apply(Attribute& attribute, Params pars, Separators separators,
                      const Terminal& logTo);
    // Reads a 38/48/58 colour starting at index start into colour, which stays empty when the
    // parameters name none; returns how many parameters it used.
    static size_t parseExtendedColor(Params pars, Separators separators, size_t start,
                                     bool usesColon, std::optional<Attribute::Color>& colour);
    // Sets the colour that 38, 48 or 58 names; another code changes nothing.
    static void setExtendedColor(Attribute& attribute, int64_t code, Attribute::Color colour) {
        if (code == 38) {
            attribute.fg = colour;
        } else if (code == 48) {
            attribute.bg = colour;
        } else if (code == 58) {
            attribute.underlineColor = colour;
        }
    }
    // A colour channel or palette index; out-of-range values are clamped.
    static uint8_t component(int64_t value) {
        return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }
};

} // namespace kestrix
