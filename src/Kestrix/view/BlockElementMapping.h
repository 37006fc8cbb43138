#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// Shade levels of block elements.
enum class BlockAlpha { full, dark, medium, light };

double blockAlphaValue(BlockAlpha alpha);
// Exactly 1.0, 0.75, 0.5 and 0.25; anything else has no level.
std::optional<BlockAlpha> blockAlphaFromValue(double value);

// A rectangle in eighths of a cell, x from the left edge and y from the top edge.
struct BlockElementRect {
    uint8_t x0 = 0;
    uint8_t x1 = 0;
    uint8_t y0 = 0;
    uint8_t y1 = 0;
    BlockAlpha alpha = BlockAlpha::full;

    friend bool operator==(const BlockElementRect&, const BlockElementRect&) = default;
};

// The rectangles of the block elements U+2580…U+259F.
namespace BlockElementMapping {

// Nothing for code points that are no block element.
const std::vector<BlockElementRect>* rects(uint32_t codePoint);

} // namespace BlockElementMapping

} // namespace kestrix
