#include "Kestrix/view/RowDrawBuffers.h"

namespace kestrix {

namespace {

template <typename Record>
void fill(GlFunctions* gl, const std::vector<Record>& records, GpuBufferPtr& buffer, int& count) {
    if (records.empty()) {
        return;
    }
    buffer = GpuBuffer::withBytes(gl, records.data(),
                                  static_cast<qsizetype>(records.size() * sizeof(Record)));
    count = buffer ? static_cast<int>(records.size()) : 0;
}

} // namespace

RowDrawBuffers RowDrawBuffers::make(GlFunctions* gl, const RowDrawData& data) {
    RowDrawBuffers buffers;
    fill(gl, data.backgroundCells, buffers.backgroundBuffer, buffers.backgroundCount);
    fill(gl, data.glyphCellsGray, buffers.glyphGrayBuffer, buffers.glyphGrayCount);
    fill(gl, data.glyphCellsColor, buffers.glyphColorBuffer, buffers.glyphColorCount);
    fill(gl, data.decorationCells, buffers.decorationBuffer, buffers.decorationCount);
    return buffers;
}

} // namespace kestrix
