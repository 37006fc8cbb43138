#pragma once

#include "Kestrix/view/ColorCell.h"
#include "Kestrix/view/TextCell.h"

#include <vector>

namespace kestrix {

// What one buffer line draws, in drawable pixels: backgrounds, glyph quads of the two atlases and
// underline or strikethrough rectangles. A whole frame uses the same lists (FrameDrawData).
struct RowDrawData {
    std::vector<ColorCell> backgroundCells;
    std::vector<TextCell> glyphCellsGray;
    std::vector<TextCell> glyphCellsColor;
    std::vector<ColorCell> decorationCells;

    void append(const RowDrawData& other);
};

using FrameDrawData = RowDrawData;

} // namespace kestrix
