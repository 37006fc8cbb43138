#pragma once

#include <cstdint>

namespace kestrix {

// One decoded Unicode placeholder cell: which image and placement it shows, and which cell of
// the image.
struct KittyPlaceholderCell {
    int row = 0;
    int col = 0;
    std::uint32_t imageId = 0;
    // 0 when the cell names none.
    std::uint32_t placementId = 0;
    int placeholderRow = 0;
    int placeholderCol = 0;
    // The image id's top byte, from a third diacritic or carried over from the left neighbour.
    int msb = 0;

    friend bool operator==(const KittyPlaceholderCell&, const KittyPlaceholderCell&) = default;
};

} // namespace kestrix
