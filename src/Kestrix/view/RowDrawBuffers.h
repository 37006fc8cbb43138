#pragma once

#include "Kestrix/view/GpuBuffer.h"
#include "Kestrix/view/RowDrawData.h"

namespace kestrix {

// A line's lists copied into vertex buffers of their own, kept in the row cache. A buffer is null
// (count 0) when its list was empty or the context refused it.
struct RowDrawBuffers {
    GpuBufferPtr backgroundBuffer;
    int backgroundCount = 0;
    GpuBufferPtr glyphGrayBuffer;
    int glyphGrayCount = 0;
    GpuBufferPtr glyphColorBuffer;
    int glyphColorCount = 0;
    GpuBufferPtr decorationBuffer;
    int decorationCount = 0;

    static RowDrawBuffers make(GlFunctions* gl, const RowDrawData& data);
};

} // namespace kestrix
