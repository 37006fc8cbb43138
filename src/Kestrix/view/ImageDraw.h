#pragma once

#include "Kestrix/view/GlyphVertex.h"
#include "Kestrix/view/GpuBuffer.h"
#include "Kestrix/view/GpuTexture.h"

#include <vector>

namespace kestrix {

// One image placement as a textured quad: six vertices, white, over its own texture.
struct ImageDraw {
    GpuTexturePtr texture;
    std::vector<GlyphVertex> vertices;
};

// An image quad copied into a vertex buffer of its own, kept in the row cache.
struct ImageDrawBuffer {
    GpuTexturePtr texture;
    GpuBufferPtr buffer;
    int vertexCount = 0;
};

} // namespace kestrix
