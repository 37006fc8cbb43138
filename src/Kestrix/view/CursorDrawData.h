#pragma once

#include "Kestrix/view/ColorVertex.h"
#include "Kestrix/view/GlyphVertex.h"

#include <vector>

namespace kestrix {

// The cursor of one frame: its shapes and, for a block, the character redrawn on top.
struct CursorDrawData {
    std::vector<ColorVertex> colorVertices;
    std::vector<GlyphVertex> glyphVerticesGray;
    std::vector<GlyphVertex> glyphVerticesColor;
    bool operator==(const CursorDrawData&) const = default;
};

} // namespace kestrix
