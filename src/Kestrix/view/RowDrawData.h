#pragma once

#include "Kestrix/view/ColorCell.h"
#include "Kestrix/view/ImageDraw.h"
#include "Kestrix/view/TextCell.h"

#include <vector>

namespace kestrix {

// What one buffer line draws, in drawable pixels: backgrounds, glyph quads of the two atlases,
// underline or strikethrough rectangles and image quads in four layers (Kitty images under and
// over the text, placeholder slices, other inline images). A whole frame uses the same lists
// (FrameDrawData).
struct RowDrawData {
    std::vector<ColorCell> backgroundCells;
    std::vector<TextCell> glyphCellsGray;
    std::vector<TextCell> glyphCellsColor;
    std::vector<ColorCell> decorationCells;
    std::vector<ImageDraw> underImageDraws;
    std::vector<ImageDraw> placeholderImageDraws;
    std::vector<ImageDraw> overImageDraws;
    std::vector<ImageDraw> otherImageDraws;

    void append(const RowDrawData& other);
};

using FrameDrawData = RowDrawData;

} // namespace kestrix
