#pragma once

#include <string>

namespace kestrix {

// A hit: the term (for a regular expression the text that matched), its first cell in buffer
// coordinates and its length in cells, counting the full column count for every row boundary
// crossed.
struct SearchResult {
    std::string term;
    int col = 0;
    int row = 0;
    int size = 0;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace kestrix
