/*
 * Describes a key as a tagged value that can be built at compile time, where kind tells which of
 * the other two fields counts.
 */
#pragma once

#include "Kestrix/engine/KittyFunctionalKey.h"

#include <cstdint>

namespace kestrix {

// A key: its unshifted character, a functional key, or none.
struct KittyKey {
    enum class Kind : uint8_t { unicode, functional, none };

    Kind kind = Kind::none;
    char32_t scalar = 0;
    KittyFunctionalKey functionalKey = KittyFunctionalKey::escape;

    static constexpr KittyKey unicode(char32_t scalar) { return {Kind::unicode, scalar, {}}; }
    static constexpr KittyKey functional(KittyFunctionalKey key) {
        return {Kind::functional, 0, key};
    }
    static constexpr KittyKey none() { return {}; }
    // Tests kind first: none() leaves functionalKey at escape, so comparing that field alone would
    // match Escape.
    constexpr bool is(KittyFunctionalKey key) const {
        return kind == Kind::functional && functionalKey == key;
    }
};

} // namespace kestrix
