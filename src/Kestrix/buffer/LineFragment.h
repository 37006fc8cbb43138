#pragma once

#include <optional>
#include <string>

namespace kestrix {

// A stretch of text taken from one buffer row, or the line feed ending a logical line
// (location -1), with where it came from so callers can map text back to cells.
struct LineFragment {
    std::optional<std::string> text; // UTF-8
    int line = 0;
    int location = 0;
    int length = 0; // characters of text

    friend bool operator==(const LineFragment&, const LineFragment&) = default;
};

} // namespace kestrix
