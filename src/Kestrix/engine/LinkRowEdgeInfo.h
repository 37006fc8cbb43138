#pragma once

#include <string>

namespace kestrix {

// The visible edges of one row: the first and last columns whose character is not whitespace, and
// those characters (for the second column of a wide character, the wide character).
struct LinkRowEdgeInfo {
    int firstCol = 0;
    std::u32string firstChar;
    int lastCol = 0;
    std::u32string lastChar;
};

} // namespace kestrix
