#pragma once

#include <cstdint>
#include <optional>

namespace kestrix {

// The Kitty placement a line image belongs to. Removal, moves and position lookups of Kitty
// placements consider only images that carry these fields with kittyIsKitty set.
struct KittyPlacementImage {
    bool kittyIsKitty = false;
    std::optional<std::uint32_t> kittyImageId;
    std::optional<std::uint32_t> kittyImageNumber;
    std::optional<std::uint32_t> kittyPlacementId;
    std::int64_t kittyZIndex = 0;
    std::int64_t kittyCol = 0;
    // The placement's top row as a line index of the buffer.
    std::int64_t kittyRow = 0;
    std::int64_t kittyCols = 0;
    std::int64_t kittyRows = 0;
    std::int64_t kittyPixelOffsetX = 0;
    std::int64_t kittyPixelOffsetY = 0;
};

} // namespace kestrix
