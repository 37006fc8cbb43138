#pragma once

#include "Kestrix/buffer/UnicodeUtil.h"

#include <cstdint>
#include <span>

namespace kestrix {

// Emoji tables the printer needs beyond column widths.
struct UnicodeWidthData {
    // Bases that have emoji variation sequences (a U+FE0E or U+FE0F after them is meaningful).
    static std::span<const UnicodeUtil::LH> emojiVs16Base();
    // Extended_Pictographic: what may follow a zero width joiner inside one emoji.
    static std::span<const UnicodeUtil::LH> extendedPictographic();
    // UnicodeUtil::columnWidth, inline for planes 0 and 1 where the printer asks per character.
    static int columnWidth(char32_t rune) {
        return rune < UnicodeUtil::tableRange ? UnicodeUtil::tableWidth(rune)
                                              : UnicodeUtil::columnWidth(rune);
    }
};

} // namespace kestrix
