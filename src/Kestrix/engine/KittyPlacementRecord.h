#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kestrix {

// Where a Kitty placement sits. `row` is a line index of the buffer (scrollback included).
struct KittyPlacementRecord {
    std::uint32_t imageId = 0;
    std::uint32_t placementId = 0;
    std::optional<std::uint32_t> parentImageId;
    std::optional<std::uint32_t> parentPlacementId;
    std::int64_t parentOffsetH = 0;
    std::int64_t parentOffsetV = 0;
    std::int64_t pixelOffsetX = 0;
    std::int64_t pixelOffsetY = 0;
    std::int64_t col = 0;
    std::int64_t row = 0;
    std::int64_t cols = 0;
    std::int64_t rows = 0;
    std::int64_t zIndex = 0;
    // Made with U=1: shown through placeholder cells, no image on any line.
    bool isVirtual = false;
    bool isAlternateBuffer = false;

    bool hasParent() const { return parentImageId && parentPlacementId; }
};

} // namespace kestrix
