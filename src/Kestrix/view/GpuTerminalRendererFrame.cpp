// Frame assembly: which rows are rebuilt, the row cache and the two buffering modes.
#include "Kestrix/view/GpuTerminalRenderer.h"

#include "Kestrix/view/TerminalView.h"

#include <QFontMetricsF>

#include <cmath>

namespace kestrix {

namespace {

struct VisibleRows {
    int first = 0;
    int last = 0;
    int yDisp = 0;
};

// Clamps the viewport to the stored lines, giving inclusive absolute row numbers. With yDisp 100,
// 24 rows and 110 lines, first is 100 and last is min(123, 109) = 109. An empty buffer, or a yDisp
// beyond the last line, gives nullopt, and the caller then draws no frame.
std::optional<VisibleRows> visibleRowRange(Buffer& buffer) {
    const int count = buffer.lines().count();
    if (count == 0) {
        return std::nullopt;
    }
    const int first = buffer.yDisp();
    const int last = std::min(buffer.yDisp() + buffer.rows() - 1, count - 1);
    if (last < first) {
        return std::nullopt;
    }
    return VisibleRows{first, last, buffer.yDisp()};
}

} // namespace

// Builds one frame by walking the visible rows and reusing each cached row that is still valid.
// Stale caches are dropped first, in order of scope: changed image textures, then buffers of
// another mode or grid, then rows of another geometry, then rows out of view. What is left decides
// which rows go through buildRowDrawData. The cursor is never cached and is built anew each time.
DrawData GpuTerminalRenderer::buildDrawData(double scale) {
    if (!terminalView_) {
        return {};
    }
    ++counters_.builds;
    counters_.rowsRebuilt = 0;
    atlasResetDuringBuild_ = false;
    // Must come before the row cache is consulted, because it may empty that cache when an image
    // changed its contents.
    pruneKittyTextureCache();
    TerminalView& view = *terminalView_;
    Terminal& terminal = view.terminal();
    Buffer& buffer = terminal.buffer();
    const double cw = view.cellDimension().width;
    const double ch = view.cellDimension().height;
    if (cw <= 0 || ch <= 0) {
        return {};
    }
    const auto visible = visibleRowRange(buffer);
    if (!visible) {
        return {};
    }
    const auto [first, last, yDisp] = *visible;

    const GpuBufferingMode mode = view.gpuBufferingMode;
    const std::optional<CellGrid::Layout> gridLayout = this->gridLayout(scale);
    // Rows' buffers and grid cells hold for one mode and one grid, its clear colour included.
    if (cacheBufferingMode_ != mode || cacheGridLayout_ != gridLayout) {
        // The shaped row data depends on neither mode nor grid, so it stays and just the buffers
        // are made again.
        for (auto& [row, entry] : rowCache_) {
            entry.buffers.reset();
        }
        cacheBufferingMode_ = mode;
        cacheGridLayout_ = gridLayout;
    }

    const QFont& font = view.fontSet().normal;
    // Cached rows hold finished pixel positions, and these values feed them. Since yDisp is among
    // them, scrolling by a single row clears the whole cache.
    const CacheSignature signature{scale,
                                   cw,
                                   ch,
                                   static_cast<double>(view.width()),
                                   static_cast<double>(view.height()),
                                   yDisp,
                                   buffer.rows(),
                                   buffer.cols(),
                                   font.key(),
                                   font.pointSizeF(),
                                   &buffer == &terminal.altBuffer(),
                                   KittyCacheStamp::of(terminal.kittyGraphicsState)};
    bool signatureChanged = false;
    if (cacheSignature_ != signature) {
        rowCache_.clear();
        cacheSignature_ = signature;
        signatureChanged = true;
    }
    std::erase_if(rowCache_,
                  [&](const auto& item) { return item.first < first || item.first > last; });

    const auto dirty = view.gpuDirtyRange;
    // Taken once, and after the early returns above, so a call that stops there leaves the range
    // for the next frame.
    view.gpuDirtyRange.reset();
    const bool rebuildAll = signatureChanged || rowCache_.empty();
    std::optional<std::pair<int, int>> forced;
    if (!rebuildAll && dirty) {
        // The dirty range may reach outside the view. Dirty 5 to 40 with rows 10 to 33 visible
        // forces 10 to 33; dirty 0 to 5 gives hi below lo and forces nothing.
        const int lo = std::max(first, dirty->first);
        const int hi = std::min(last, dirty->second);
        if (hi >= lo) {
            forced = std::make_pair(lo, hi);
        }
    }

    DrawData result;
    result.lines = std::pair{first, last};
    if (mode == GpuBufferingMode::perFrameAggregated) {
        result.frame = FrameDrawData{};
    }
    if (gridLayout) {
        result.grid = CellGrid::frame(*gridLayout);
    }
    const VirtualPlacements virtualPlacements = view.virtualPlacementsByImageId();
    const QFontMetricsF metrics(font);
    const double yOffset = std::ceil(metrics.descent() + metrics.leading());
    const double viewWidthPx = scale * view.width();

    for (int row = first; row <= last; ++row) {
        const BufferLinePtr& line = buffer.lines()[row];
        auto found = rowCache_.find(row);
        const bool valid = found != rowCache_.end() && found->second.isValidFor(line);
        const bool inForced = forced && row >= forced->first && row <= forced->second;
        const bool rebuilt = rebuildAll || inForced || !valid;
        if (rebuilt) {
            ++counters_.rowsRebuilt;
            RowCacheEntry entry{line, line->generation,
                                buildRowDrawData(row, buffer, yDisp, cw, ch, yOffset, viewWidthPx,
                                                 scale, virtualPlacements),
                                std::nullopt, std::nullopt};
            // Building the row may have grown an atlas and cleared rowCache_, so the iterator
            // found earlier cannot be used again and is taken from the insertion.
            found = rowCache_.insert_or_assign(row, std::move(entry)).first;
        }
        // Every stored entry carries its lists; only its buffers may be missing.
        RowCacheEntry& entry = found->second;
        if (mode == GpuBufferingMode::perFrameAggregated) {
            result.frame->append(*entry.data);
        } else {
            if (!entry.buffers) {
                // The grid share is kept beside the buffers and is remade with them, so the two
                // describe the same split. Rows count from the top of the screen here, hence row -
                // yDisp.
                entry.grid = gridLayout ? std::optional(CellGrid::split(
                                              *gridLayout, row - yDisp, entry.data->backgroundCells,
                                              entry.data->glyphCellsGray, grayscaleAtlas_->size()))
                                        : std::nullopt;
                entry.buffers =
                    RowDrawBuffers::make(gl_, *entry.data, entry.grid ? &*entry.grid : nullptr);
            }
            result.rows.push_back(*entry.buffers);
            if (result.grid && entry.grid) {
                CellGrid::place(*result.grid, *entry.grid);
            }
        }
    }
    counters_.gridGlyphs = result.grid ? result.grid->glyphCount : 0;
    result.cursor = buildCursorDrawData(scale, cw, ch, metrics.descent(), metrics.leading(), yDisp,
                                        first, last);

    // A grown or reset atlas leaves the rows built earlier in this frame with outdated texture
    // coordinates, so the frame is built once more from an empty cache. The cursor's glyphs can
    // trigger this too, which is why the test follows them. The flag limits it to one repeat, so a
    // frame too large for the atlas cannot recurse without end.
    if (atlasResetDuringBuild_ && !atlasResetHandled_) {
        atlasResetHandled_ = true;
        rowCache_.clear();
        const int rebuiltBefore = counters_.rowsRebuilt;
        DrawData again = buildDrawData(scale);
        counters_.rowsRebuilt += rebuiltBefore;
        return again;
    }
    atlasResetHandled_ = false;
    return result;
}

// Gives a layout when rows are buffered one by one and both grid images exist; otherwise nullopt,
// and the rows then carry their cells in their own buffers. buildDrawData compares the result with
// the previous one, so a changed size or background colour remakes the buffers.
std::optional<CellGrid::Layout> GpuTerminalRenderer::gridLayout(double scale) const {
    if (!terminalView_ || terminalView_->gpuBufferingMode != GpuBufferingMode::perRowPersistent ||
        !gridImage_ || !gridGlyphImage_) {
        return std::nullopt;
    }
    const auto cell = terminalView_->cellDimension();
    const Buffer& buffer = terminalView_->terminal().buffer();
    auto layout =
        CellGrid::layout(scale * cell.width, scale * cell.height, scale * terminalView_->height(),
                         buffer.cols(), buffer.rows(), terminalView_->screenBackgroundColor());
    // The grid's pixels must fit one texture.
    if (layout && (layout->cols * layout->cellWidth > maxTextureSize_ ||
                   layout->rows * layout->cellHeight > maxTextureSize_)) {
        return std::nullopt;
    }
    return layout;
}

} // namespace kestrix
