#pragma once

namespace kestrix {

// One vertex of a plain triangle list; the padding keeps the colour 16-byte aligned.
struct ColorVertex {
    float position[2];
    float padding[2] = {0, 0};
    float color[4];
    bool operator==(const ColorVertex&) const = default;
};
static_assert(sizeof(ColorVertex) == 32);

} // namespace kestrix
