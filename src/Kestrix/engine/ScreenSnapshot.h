#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

class Terminal;

// The visible screen as UTF-8 text, one string per row with trailing blanks trimmed; the second
// column of a wide character is skipped and empty cells read as spaces. For tools and tests.
struct ScreenSnapshot {
    static std::vector<std::string> rows(Terminal& terminal);
    static std::string utf8(std::u32string_view text);
};

} // namespace kestrix
