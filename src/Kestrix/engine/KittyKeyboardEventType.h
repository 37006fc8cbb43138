#pragma once

#include <cstdint>
#include <optional>

namespace kestrix {

// Raw values are the numbers sent on the wire.
enum class KittyKeyboardEventType : uint8_t { press = 1, repeatPress = 2, release = 3 };

// The event type of a wire number; none for any other number.
constexpr std::optional<KittyKeyboardEventType> kittyKeyboardEventType(int rawValue) {
    if (rawValue < 1 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<KittyKeyboardEventType>(rawValue);
}

} // namespace kestrix
