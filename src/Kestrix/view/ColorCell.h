#pragma once

#include <algorithm>
#include <vector>

namespace kestrix {

// A filled rectangle in drawable pixels, expanded to two triangles by its vertex shader.
struct ColorCell {
    float position[2];
    float size[2];
    float color[4];
};
static_assert(sizeof(ColorCell) == 32);

// Whether every cell covers what lies under it completely (alpha 1).
inline bool allOpaque(const std::vector<ColorCell>& cells) {
    return std::all_of(cells.begin(), cells.end(),
                       [](const ColorCell& cell) { return cell.color[3] >= 1.0F; });
}

} // namespace kestrix
