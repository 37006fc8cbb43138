#pragma once

namespace kestrix {

// A filled rectangle in drawable pixels, expanded to two triangles by its vertex shader.
struct ColorCell {
    float position[2];
    float size[2];
    float color[4];
};
static_assert(sizeof(ColorCell) == 32);

} // namespace kestrix
