#pragma once

namespace kestrix {

// One vertex of a textured triangle list.
struct GlyphVertex {
    float position[2];
    float texCoord[2];
    float color[4];
    bool operator==(const GlyphVertex&) const = default;
};
static_assert(sizeof(GlyphVertex) == 32);

} // namespace kestrix
