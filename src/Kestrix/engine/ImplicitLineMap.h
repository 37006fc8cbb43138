#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

// One cell behind a character of an implicit line's text.
struct ImplicitCellRef {
    int row = 0;
    int col = 0;
    int width = 1;
};

// The logical line around a position, as the link pattern sees it: the text (UTF-16, what the
// pattern's offsets count), one cell per character with where that character starts in the text,
// and the position (targetCol moved to the first column of a wide character).
struct ImplicitLineMap {
    std::u16string text;
    std::vector<ImplicitCellRef> cells;
    std::vector<int32_t> cellOffsets;
    int targetRow = 0;
    int targetCol = 0;
};

} // namespace kestrix
