#pragma once

#include "Kestrix/view/AtlasRegion.h"

#include <QPoint>
#include <QSize>

namespace kestrix {

enum class GlyphAtlasKind { grayscale, color };

// Where a rasterised glyph lives: its region (border excluded), size and bearing in pixels.
struct GlyphEntry {
    AtlasRegion region;
    QSize size;
    QPoint bearing;
    bool isColor = false;
    GlyphAtlasKind atlasKind = GlyphAtlasKind::grayscale;
    // The region's texture coordinates, worked out once: a growth or reset of the atlas, which
    // would change them, empties the glyph tables.
    std::array<float, 4> textureCoordinates{};
};

} // namespace kestrix
