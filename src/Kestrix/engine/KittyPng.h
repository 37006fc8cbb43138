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

    // The image size range of every Kitty image, whatever its format.
    static constexpr std::int64_t maxDimension = 10000;
    static bool isValidDimension(std::int64_t pixels) {
        return pixels >= 1 && pixels <= maxDimension;
    }

    // Pixel width and height from the header, without a range test.
    static std::optional<std::pair<int, int>> pixelSize(ByteSlice data);
    // Both sides within the image size range.
    static bool validateDimensions(ByteSlice data);
    // Straight RGBA, 8 bits per component; nothing for a corrupt image or a size out of range,
    // which is refused before any pixel memory is allotted.
    static std::optional<KittyGraphicsPayload> decodeToRgba(ByteSlice data);
};

} // namespace kestrix
