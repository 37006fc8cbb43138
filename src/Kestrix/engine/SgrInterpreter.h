#pragma once

#include "Kestrix/buffer/Attribute.h"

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

private:
    static bool applyLoneColor(Attribute& attribute, Params pars, Separators separators);
    // Every code in turn; out of line, so that a lone colour needs no stack frame.
    static void applyList(Attribute& attribute, Params pars, Separators separators,
                          const Terminal& logTo);
};

} // namespace kestrix
