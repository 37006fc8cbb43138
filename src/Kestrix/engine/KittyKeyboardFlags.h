#pragma once

#include <cstdint>

namespace kestrix {

// The progressive-enhancement flags of the Kitty keyboard protocol, as a set of bits.
struct KittyKeyboardFlags {
    uint32_t rawValue = 0;

    static const KittyKeyboardFlags disambiguate;
    static const KittyKeyboardFlags reportEvents;
    static const KittyKeyboardFlags reportAlternates;
    static const KittyKeyboardFlags reportAllKeys;
    static const KittyKeyboardFlags reportText;
    static const KittyKeyboardFlags knownMask;

    constexpr bool contains(KittyKeyboardFlags other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr KittyKeyboardFlags operator|(KittyKeyboardFlags other) const {
        return {rawValue | other.rawValue};
    }
    friend constexpr bool operator==(KittyKeyboardFlags, KittyKeyboardFlags) = default;
};

inline constexpr KittyKeyboardFlags KittyKeyboardFlags::disambiguate{1};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportEvents{2};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportAlternates{4};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportAllKeys{8};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportText{16};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::knownMask{31};

} // namespace kestrix
