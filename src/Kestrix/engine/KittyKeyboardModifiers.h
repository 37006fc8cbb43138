#pragma once

#include <cstdint>

namespace kestrix {

// Modifier keys and locks held during a key event; the wire number is the value plus 1.
struct KittyKeyboardModifiers {
    uint32_t rawValue = 0;

    static const KittyKeyboardModifiers shift;
    static const KittyKeyboardModifiers alt;
    static const KittyKeyboardModifiers ctrl;
    static const KittyKeyboardModifiers super;
    static const KittyKeyboardModifiers hyper;
    static const KittyKeyboardModifiers meta;
    static const KittyKeyboardModifiers capsLock;
    static const KittyKeyboardModifiers numLock;

    constexpr bool contains(KittyKeyboardModifiers other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool intersects(KittyKeyboardModifiers other) const {
        return (rawValue & other.rawValue) != 0;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr KittyKeyboardModifiers operator|(KittyKeyboardModifiers other) const {
        return {rawValue | other.rawValue};
    }
    friend constexpr bool operator==(KittyKeyboardModifiers, KittyKeyboardModifiers) = default;
};

inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::shift{1};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::alt{2};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::ctrl{4};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::super{8};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::hyper{16};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::meta{32};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::capsLock{64};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::numLock{128};

} // namespace kestrix
