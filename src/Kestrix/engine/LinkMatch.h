#pragma once

#include <string>
#include <vector>

namespace kestrix {

// Half-open column range [start, end).
struct ColumnRange {
    int start = 0;
    int end = 0;

    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};

// A link found under a position: its text (the URI of an explicit link, the matched text of an
// implicit one), the columns it covers on the position's row (a buffer line index), and its span
// on every row it touches, ascending by row.
struct LinkMatch {
    struct RowRange {
        int row = 0;
        ColumnRange range;

        friend bool operator==(const RowRange&, const RowRange&) = default;
    };

    std::string text;
    int row = 0;
    ColumnRange range;
    bool isExplicit = false;
    std::vector<RowRange> rowRanges;

    friend bool operator==(const LinkMatch&, const LinkMatch&) = default;
};

} // namespace kestrix
