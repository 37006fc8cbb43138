#pragma once

#include "Kestrix/view/CursorDrawData.h"
#include "Kestrix/view/RowDrawBuffers.h"
#include "Kestrix/view/RowDrawData.h"

#include <optional>
#include <vector>

namespace kestrix {

// Everything one frame draws: per-line buffers (per-row persistent mode) or one aggregated set of
// lists (per-frame aggregated mode), and the cursor.
struct DrawData {
    std::vector<RowDrawBuffers> rows;
    std::optional<FrameDrawData> frame;
    CursorDrawData cursor;
};

} // namespace kestrix
