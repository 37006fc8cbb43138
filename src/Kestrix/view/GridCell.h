#pragma once

#include <cstdint>

namespace kestrix {

// One cell as the grid composes it: its background and at most one glyph of the grayscale atlas.
// Colours are premultiplied RGBA8 with red in the low byte; a cell without a glyph box draws its
// background alone.
struct GridCell {
    std::uint32_t background = 0; // over the clear colour
    std::uint32_t foreground = 0;
    std::uint32_t atlasOrigin = 0; // the atlas texel under the cell's corner: x, y as int16
    std::uint32_t glyphBox = 0;    // x0, y0, x1, y1 within the cell, a byte each
};

} // namespace kestrix
