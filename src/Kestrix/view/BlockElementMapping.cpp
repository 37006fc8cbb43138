/*
 * Turns a block element into rectangles on an 8 by 8 grid over the cell, each with a shade level.
 * The table is built once, on the first lookup that falls inside the block, and is only read after
 * that. Shade levels convert to opacity and back through one switch, so the two directions cannot
 * drift apart.
 */
#include "Kestrix/view/BlockElementMapping.h"

#include <unordered_map>

namespace kestrix {

double blockAlphaValue(BlockAlpha alpha) {
    switch (alpha) {
    case BlockAlpha::full:
        return 1.0;
    case BlockAlpha::dark:
        return 0.75;
    case BlockAlpha::medium:
        return 0.5;
    case BlockAlpha::light:
        return 0.25;
    }
    // Reached only by a value outside the enumerators, which counts as opaque.
    return 1.0;
}

std::optional<BlockAlpha> blockAlphaFromValue(double value) {
    for (BlockAlpha alpha :
         {BlockAlpha::full, BlockAlpha::dark, BlockAlpha::medium, BlockAlpha::light}) {
        // Exact comparison works because all four levels are exact binary fractions; 0.3 or NaN
        // matches none of them.
        if (blockAlphaValue(alpha) == value) {
            return alpha;
        }
    }
    return std::nullopt;
}

namespace {

using Map = std::unordered_map<uint32_t, std::vector<BlockElementRect>>;

Map buildMapping() {
    Map map;
    map.reserve(32);
    const auto r = [](uint8_t x0, uint8_t x1, uint8_t y0, uint8_t y1,
                      BlockAlpha alpha = BlockAlpha::full) {
        return BlockElementRect{x0, x1, y0, y1, alpha};
    };
    map[0x2580] = {r(0, 8, 0, 4)};
    // Lower eighths, U+2581 (one eighth) to U+2588 (full block).
    for (uint8_t i = 1; i <= 8; ++i) {
        // The y axis points down, so a lower block starts at 8 - i: U+2583 (i = 3) covers y 5 to
        // 8.
        map[0x2580 + i] = {r(0, 8, static_cast<uint8_t>(8 - i), 8)};
    }
    // Left blocks from seven eighths (U+2589) down to one eighth (U+258F).
    for (uint8_t i = 1; i <= 7; ++i) {
        // Starting at i = 1 leaves the full block at U+2588 alone; U+258F (i = 7) covers x 0 to 1.
        map[0x2588 + i] = {r(0, static_cast<uint8_t>(8 - i), 0, 8)};
    }
    map[0x2590] = {r(4, 8, 0, 8)};
    map[0x2591] = {r(0, 8, 0, 8, BlockAlpha::light)};
    map[0x2592] = {r(0, 8, 0, 8, BlockAlpha::medium)};
    map[0x2593] = {r(0, 8, 0, 8, BlockAlpha::dark)};
    map[0x2594] = {r(0, 8, 0, 1)};
    map[0x2595] = {r(7, 8, 0, 8)};
    const BlockElementRect topLeft = r(0, 4, 0, 4);
    const BlockElementRect topRight = r(4, 8, 0, 4);
    const BlockElementRect bottomLeft = r(0, 4, 4, 8);
    const BlockElementRect bottomRight = r(4, 8, 4, 8);
    map[0x2596] = {bottomLeft};
    map[0x2597] = {bottomRight};
    map[0x2598] = {topLeft};
    // Three quadrants stay three separate rectangles that touch but do not overlap.
    map[0x2599] = {topLeft, bottomLeft, bottomRight};
    map[0x259A] = {topLeft, bottomRight};
    map[0x259B] = {topLeft, topRight, bottomLeft};
    map[0x259C] = {topLeft, topRight, bottomRight};
    map[0x259D] = {topRight};
    map[0x259E] = {topRight, bottomLeft};
    map[0x259F] = {topRight, bottomLeft, bottomRight};
    return map;
}

} // namespace

const std::vector<BlockElementRect>* BlockElementMapping::rects(uint32_t codePoint) {
    // Asked for every cell: most are far outside the block.
    if (codePoint < 0x2580 || codePoint > 0x259F) {
        return nullptr;
    }
    // The map is never changed after it is built, so the returned pointers stay valid until
    // program exit.
    static const Map mapping = buildMapping();
    const auto it = mapping.find(codePoint);
    return it == mapping.end() ? nullptr : &it->second;
}

} // namespace kestrix
