#pragma once

#include "Kestrix/engine/KittyGraphicsPayload.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace kestrix {

// The PNG reading that Kitty graphics needs, through libpng.
class KittyPng {
public:
    using ByteSlice = std::span<const std::uint8_t>;

    // Pixel width and height from the header, without a range test.
    static std::optional<std::pair<int, int>> pixelSize(ByteSlice data);
    // Both sides within the image size range.
    static bool validateDimensions(ByteSlice data);
    // Straight RGBA, 8 bits per component; nothing for a corrupt image or a size out of range,
    // which is refused before any pixel memory is allotted.
    static std::optional<KittyGraphicsPayload> decodeToRgba(ByteSlice data);
};

} // namespace kestrix
