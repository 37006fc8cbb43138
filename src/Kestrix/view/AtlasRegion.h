#pragma once

namespace kestrix {

// A rectangle of an atlas in pixels; row 0 is the bottom row.
struct AtlasRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AtlasRegion&) const = default;
};

} // namespace kestrix
