/*
 * Gives each modifier and lock its own bit, so that one OptionSet value describes any combination
 * held at once. Shift with ctrl is 1 + 4 = 5, which goes out as 6; no modifiers at all go out as
 * 1.
 */
#pragma once

#include "Kestrix/engine/OptionSet.h"

namespace kestrix {

// Modifier keys and locks held during a key event; the wire number is the value plus 1.
struct KittyKeyboardModifiers : OptionSet<KittyKeyboardModifiers> {
    static const KittyKeyboardModifiers shift;
    static const KittyKeyboardModifiers alt;
    static const KittyKeyboardModifiers ctrl;
    static const KittyKeyboardModifiers super;
    static const KittyKeyboardModifiers hyper;
    static const KittyKeyboardModifiers meta;
    static const KittyKeyboardModifiers capsLock;
    static const KittyKeyboardModifiers numLock;
};

// The bit positions are part of the wire format, so a constant cannot be renumbered without
// changing what the receiving program reads.
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::shift{{1}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::alt{{2}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::ctrl{{4}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::super{{8}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::hyper{{16}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::meta{{32}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::capsLock{{64}};
inline constexpr KittyKeyboardModifiers KittyKeyboardModifiers::numLock{{128}};

} // namespace kestrix
