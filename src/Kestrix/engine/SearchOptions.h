/*
 * Holds the three switches of a search; equality compares all of them.
 */
#pragma once

namespace kestrix {

struct SearchOptions {
    bool caseSensitive = false;
    bool regex = false;
    bool wholeWord = false;

    friend constexpr bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

} // namespace kestrix
