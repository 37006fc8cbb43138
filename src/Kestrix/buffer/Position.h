/*
 * Orders cell coordinates in reading order. The row decides first and the column counts only
 * within one row, so column 9 of row 1 comes before column 0 of row 2.
 */
#pragma once

#include <string>

namespace kestrix {

// A cell coordinate: column, then row.
struct Position {
    enum class compareResult { before, after, equal };

    int col = 0;
    int row = 0;

    // Row first, then column.
    static compareResult compare(const Position& a, const Position& b) {
        if (a.row != b.row) {
            return a.row < b.row ? compareResult::before : compareResult::after;
        }
        if (a.col != b.col) {
            return a.col < b.col ? compareResult::before : compareResult::after;
        }
        return compareResult::equal;
    }
    std::string debugDescription() const;

    friend constexpr bool operator==(const Position&, const Position&) = default;
};

} // namespace kestrix
