/*
 * Uploads one row's draw lists into vertex buffers. make() picks the source lists, fill() uploads
 * the cell lists, and makeImageDrawBuffers() gives each image draw a buffer of its own.
 */
#include "Kestrix/view/RowDrawBuffers.h"

namespace kestrix {

namespace {

template <typename Record>
void fill(GlFunctions* gl, const std::vector<Record>& records, GpuBufferPtr& buffer, int& count) {
    // An empty list leaves the buffer null and the count 0, as they were initialised.
    if (records.empty()) {
        return;
    }
    buffer = GpuBuffer::withBytes(gl, records.data(),
                                  static_cast<qsizetype>(records.size() * sizeof(Record)));
    // The count follows the buffer: a refused upload gives 0, so the count never promises records
    // that aren't there.
    count = buffer ? static_cast<int>(records.size()) : 0;
}

} // namespace

RowDrawBuffers RowDrawBuffers::make(GlFunctions* gl, const RowDrawData& data,
                                    const CellGrid::Row* grid) {
    RowDrawBuffers buffers;
    // Opacity is judged below on this same list, so it describes the backgrounds actually
    // uploaded, not those the grid took over.
    const auto& backgrounds = grid != nullptr ? grid->backgrounds : data.backgroundCells;
    fill(gl, backgrounds, buffers.backgroundBuffer, buffers.backgroundCount);
    buffers.backgroundOpaque = allOpaque(backgrounds);
    fill(gl, grid != nullptr ? grid->glyphs : data.glyphCellsGray, buffers.glyphGrayBuffer,
         buffers.glyphGrayCount);
    // Colour glyphs, decorations and images come from the row's data even when there is a grid
    // row.
    fill(gl, data.glyphCellsColor, buffers.glyphColorBuffer, buffers.glyphColorCount);
    fill(gl, data.decorationCells, buffers.decorationBuffer, buffers.decorationCount);
    buffers.underImageBuffers = makeImageDrawBuffers(gl, data.underImageDraws);
    buffers.placeholderImageBuffers = makeImageDrawBuffers(gl, data.placeholderImageDraws);
    buffers.overImageBuffers = makeImageDrawBuffers(gl, data.overImageDraws);
    buffers.otherImageBuffers = makeImageDrawBuffers(gl, data.otherImageDraws);
    return buffers;
}

std::vector<ImageDrawBuffer>
RowDrawBuffers::makeImageDrawBuffers(GlFunctions* gl, const std::vector<ImageDraw>& draws) {
    std::vector<ImageDrawBuffer> buffers;
    for (const ImageDraw& draw : draws) {
        // Skipped draws leave no gap, so an index into the result needn't match the index into
        // draws.
        if (draw.vertices.empty()) {
            continue;
        }
        GpuBufferPtr buffer = GpuBuffer::withBytes(
            gl, draw.vertices.data(),
            static_cast<qsizetype>(draw.vertices.size() * sizeof(GlyphVertex)));
        if (buffer) {
            buffers.push_back(ImageDrawBuffer{draw.texture, std::move(buffer),
                                              static_cast<int>(draw.vertices.size())});
        }
    }
    return buffers;
}

} // namespace kestrix
