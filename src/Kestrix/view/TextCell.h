#pragma once

namespace kestrix {

// A textured rectangle in drawable pixels: the atlas region and the tint travel with it.
struct TextCell {
    float position[2];
    float size[2];
    float texOrigin[2];
    float texSize[2];
    float color[4];
};
static_assert(sizeof(TextCell) == 48);

} // namespace kestrix
