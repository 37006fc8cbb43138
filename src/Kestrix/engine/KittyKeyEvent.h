#pragma once

#include "Kestrix/engine/KittyKey.h"
#include "Kestrix/engine/KittyKeyboardEventType.h"
#include "Kestrix/engine/KittyKeyboardModifiers.h"

#include <optional>
#include <string>

namespace kestrix {

// One key event as the view describes it to the encoder.
struct KittyKeyEvent {
    KittyKey key;
    KittyKeyboardModifiers modifiers;
    KittyKeyboardEventType eventType = KittyKeyboardEventType::press;
    std::optional<std::string> text; // UTF-8: what the key would type
    std::optional<char32_t> shiftedKey;
    std::optional<char32_t> baseLayoutKey;
    bool composing = false;
};

} // namespace kestrix
