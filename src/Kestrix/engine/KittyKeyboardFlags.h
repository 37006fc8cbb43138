/*
 * Defines each flag as one bit, so that several combine in a single value through OptionSet.
 */
#pragma once

#include "Kestrix/engine/OptionSet.h"

namespace kestrix {

// The progressive-enhancement flags of the Kitty keyboard protocol, as a set of bits.
struct KittyKeyboardFlags : OptionSet<KittyKeyboardFlags> {
    // Declared const here and defined below as constexpr, because the struct is incomplete inside
    // its own body and cannot hold a constexpr member of its own type.
    static const KittyKeyboardFlags disambiguate;
    static const KittyKeyboardFlags reportEvents;
    static const KittyKeyboardFlags reportAlternates;
    static const KittyKeyboardFlags reportAllKeys;
    static const KittyKeyboardFlags reportText;
    static const KittyKeyboardFlags knownMask;
};

inline constexpr KittyKeyboardFlags KittyKeyboardFlags::disambiguate{{1}};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportEvents{{2}};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportAlternates{{4}};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportAllKeys{{8}};
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::reportText{{16}};
// The union of the five bits: 1 + 2 + 4 + 8 + 16 = 31. A new flag must be added here too.
inline constexpr KittyKeyboardFlags KittyKeyboardFlags::knownMask{{31}};

} // namespace kestrix
