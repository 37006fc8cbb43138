#pragma once

#include <string_view>

namespace kestrix {

// The grapheme-cluster boundary rules the printer needs to decide whether a scalar extends the
// character already in a cell: extenders, joiners, spacing marks, emoji ZWJ sequences,
// regional-indicator pairs and Hangul syllables. Character classes are approximated from column
// widths and small tables, since the engine carries no full Unicode database.
struct GraphemeRules {
    static bool isRegionalIndicator(char32_t s) { return s >= 0x1F1E6 && s <= 0x1F1FF; }
    static bool isEmojiModifier(char32_t s) { return s >= 0x1F3FB && s <= 0x1F3FF; }
    static bool isVariationSelector(char32_t s) {
        return (s >= 0xFE00 && s <= 0xFE0F) || (s >= 0xE0100 && s <= 0xE01EF);
    }
    static constexpr char32_t zeroWidthJoiner = 0x200D;

    static bool isExtendedPictographic(char32_t s);
    // True when cluster followed by next is still exactly one extended grapheme cluster.
    static bool joins(std::u32string_view cluster, char32_t next);
};

} // namespace kestrix
