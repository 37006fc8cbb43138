#pragma once

#include <cstdint>

namespace kestrix {

// Style bits of a cell, one byte wide so that a cell stays small.
struct CharacterStyle {
    std::uint8_t rawValue = 0;

    static constexpr std::uint8_t none = 0;
    static constexpr std::uint8_t bold = 1;
    static constexpr std::uint8_t underline = 2;
    static constexpr std::uint8_t blink = 4;
    static constexpr std::uint8_t inverse = 8;
    static constexpr std::uint8_t invisible = 16;
    static constexpr std::uint8_t dim = 32;
    static constexpr std::uint8_t italic = 64;
    static constexpr std::uint8_t crossedOut = 128;

    constexpr CharacterStyle() = default;
    constexpr explicit CharacterStyle(std::uint8_t bits) : rawValue(bits) {}

    // From a 32-bit packed attribute of the older encoding, whose style sat above bit 18.
    static constexpr CharacterStyle fromPackedAttribute(std::uint32_t attribute) {
        return CharacterStyle(static_cast<std::uint8_t>(attribute >> 18));
    }

    constexpr bool contains(std::uint8_t bits) const { return (rawValue & bits) == bits; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(std::uint8_t bits) {
        rawValue = static_cast<std::uint8_t>(rawValue | bits);
    }
    constexpr void remove(std::uint8_t bits) {
        rawValue = static_cast<std::uint8_t>(rawValue & ~bits);
    }

    friend constexpr bool operator==(CharacterStyle, CharacterStyle) = default;
};

} // namespace kestrix
