#pragma once

#include <unordered_map>

namespace kestrix {

// The row and column diacritics of Kitty's Unicode placeholders.
class KittyPlaceholder {
public:
    static constexpr char32_t placeholderCharacter = 0x10EEEE;

    // Code point to the number it encodes (its place in the protocol's list of 297), built once.
    static const std::unordered_map<char32_t, int>& diacriticIndex();
};

} // namespace kestrix
