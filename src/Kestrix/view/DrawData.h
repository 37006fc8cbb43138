#pragma once

#include "Kestrix/view/CellGrid.h"
#include "Kestrix/view/CursorDrawData.h"
#include "Kestrix/view/RowDrawBuffers.h"
#include "Kestrix/view/RowDrawData.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrix {

// Everything one frame draws: per-line buffers (per-row persistent mode) or one aggregated set of
// lists (per-frame aggregated mode), the cell grid and the cursor.
struct DrawData {
    std::vector<RowDrawBuffers> rows;
    std::optional<FrameDrawData> frame;
    // The cells composed on the CPU instead of drawn as quads (per-row buffers on whole-pixel
    // cells); the rows' buffers then hold only the records it left.
    std::optional<CellGrid::Frame> grid;
    CursorDrawData cursor;
    // The buffer lines shown, first and last; none for an empty frame.
    std::optional<std::pair<int, int>> lines;
};

} // namespace kestrix
