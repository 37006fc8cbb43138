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
    // UnicodeUtil::columnWidth through a table built once for planes 0 and 1, where nearly all
    // printed text lives, so the printer pays one load per character there.
    static int columnWidth(char32_t rune) {
        static const int8_t* const table = widthTable();
        return rune < cachedRange ? table[rune] : UnicodeUtil::columnWidth(rune);
    }

private:
    static constexpr char32_t cachedRange = 0x20000;
    static const int8_t* widthTable();
};

} // namespace kestrix
