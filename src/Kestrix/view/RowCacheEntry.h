#pragma once

#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/view/CellGrid.h"
#include "Kestrix/view/RowDrawBuffers.h"
#include "Kestrix/view/RowDrawData.h"

#include <cstdint>
#include <optional>

namespace kestrix {

// A line's draw data as last built; valid while the very same line object still holds the same
// generation.
struct RowCacheEntry {
    BufferLinePtr lineRef;
    std::uint64_t generation = 0;
    std::optional<RowDrawData> data;
    std::optional<RowDrawBuffers> buffers;
    // What the cell grid draws of the row, when the frame has a grid (per-row buffers only).
    std::optional<CellGrid::Row> grid;

    bool isValidFor(const BufferLinePtr& line) const {
        return lineRef == line && line && generation == line->generation;
    }
};

} // namespace kestrix
