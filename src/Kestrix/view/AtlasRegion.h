#pragma once

#include <array>

namespace kestrix {

// A rectangle of an atlas in pixels; row 0 is the bottom row.
struct AtlasRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AtlasRegion&) const = default;

    // Its corners (x0, y0, x1, y1) as texture coordinates of an atlas of that side.
    std::array<float, 4> textureCoordinates(int atlasSize) const {
        const auto side = static_cast<float>(atlasSize);
        return {x / side, y / side, (x + width) / side, (y + height) / side};
    }
};

} // namespace kestrix
