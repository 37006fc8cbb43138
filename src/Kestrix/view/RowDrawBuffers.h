#pragma once

#include "Kestrix/view/CellGrid.h"
#include "Kestrix/view/GpuBuffer.h"
#include "Kestrix/view/ImageDraw.h"
#include "Kestrix/view/RowDrawData.h"

namespace kestrix {

// A line's lists copied into vertex buffers of their own, kept in the row cache. A buffer is null
// (count 0) when its list was empty or the context refused it; an image quad without a buffer is
// left out.
struct RowDrawBuffers {
    GpuBufferPtr backgroundBuffer;
    int backgroundCount = 0;
    bool backgroundOpaque = false;
    GpuBufferPtr glyphGrayBuffer;
    int glyphGrayCount = 0;
    GpuBufferPtr glyphColorBuffer;
    int glyphColorCount = 0;
    GpuBufferPtr decorationBuffer;
    int decorationCount = 0;
    std::vector<ImageDrawBuffer> underImageBuffers;
    std::vector<ImageDrawBuffer> placeholderImageBuffers;
    std::vector<ImageDrawBuffer> overImageBuffers;
    std::vector<ImageDrawBuffer> otherImageBuffers;

    // With a grid row, the backgrounds and grayscale glyphs are those the grid left.
    static RowDrawBuffers make(GlFunctions* gl, const RowDrawData& data,
                               const CellGrid::Row* grid = nullptr);
    static std::vector<ImageDrawBuffer> makeImageDrawBuffers(GlFunctions* gl,
                                                             const std::vector<ImageDraw>& draws);
};

} // namespace kestrix
