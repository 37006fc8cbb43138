#pragma once

#include "Kestrix/engine/KittyFunctionalKey.h"
#include "Kestrix/engine/KittyKeyboardModifiers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kestrix {

struct KeyInput;

// The fixed tables that turn keys into Kitty keyboard fields and legacy control bytes. Key
// codes are X11 keycodes of a US layout (evdev code + 8).
struct KittyKeyMapping {
    // Keycode to the unshifted character of the US layout.
    static const std::unordered_map<uint32_t, char32_t>& kittyBaseLayoutKeyMap();
    // The keycodes of the four arrows of the main cluster.
    static const std::unordered_set<uint32_t>& regularArrowKeyCodes();

    static std::optional<KittyFunctionalKey> kittyFunctionalKey(const KeyInput& key);
    // The text a keypad key types.
    static std::optional<std::string> kittyTextForFunctionalKey(KittyFunctionalKey functional,
                                                                const KeyInput& key);
    // The Kitty key of a modifier key's keycode.
    static std::optional<KittyFunctionalKey> kittyModifierKey(uint32_t keyCode);
    // Shift, Control, Alt (only as Meta, unless `altAlways`), Super and Caps Lock.
    static KittyKeyboardModifiers modifiers(const KeyInput& key, bool optionAsMetaKey,
                                            bool altAlways = false);
    // The legacy Control mapping of a one-byte string; anything else gives no bytes.
    static std::string applyControlToEventCharacters(const std::string& characters);
};

} // namespace kestrix
