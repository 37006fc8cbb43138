#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrix {

// The cells of the screen that changed since the last redraw, kept only while every change named
// its cells: a typed key's echo changes a cell or two, and a view repaints those rather than
// their rows. Once any change takes whole rows, only the rows count. A row's columns are kept as
// bits, one for each block of columns (one column up to 64 of them).
class DamagedCells {
public:
    // Nothing marked, for a screen of that size.
    void reset(int rows, int cols);
    // From now until the next reset, whole rows.
    void markWholeRows() { precise_ = false; }
    // Columns from to to (exclusive) of a screen row; clamped to the row.
    void mark(int row, int from, int to) {
        if (precise_) {
            markPrecisely(row, from, to);
        }
    }
    // Whether every change since the reset named its cells.
    bool precise() const { return precise_; }
    // The row's changed columns as runs [from, to), left to right, blocks widened to columns.
    std::vector<std::pair<int, int>> columnRuns(int row) const;

private:
    void markPrecisely(int row, int from, int to);
    int block(int column) const { return column / blockWidth_; }

    bool precise_ = false;
    int cols_ = 0;
    int blockWidth_ = 1;
    std::vector<std::uint64_t> rows_;
};

} // namespace kestrix
