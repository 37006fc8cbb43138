/*
 * Reads the terminal's rows cell by cell and joins their characters into UTF-8 strings, one for
 * each row, encoding each character's code points with utf8.
 */
#include "Kestrix/engine/ScreenSnapshot.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>

namespace kestrix {

std::string ScreenSnapshot::utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 takes this branch: its upper bits give 0xC3 and its low six bits 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<std::string> ScreenSnapshot::rows(Terminal& terminal) {
    std::vector<std::string> result;
    for (int row = 0; row < terminal.rows(); ++row) {
        std::string text;
        const BufferLinePtr line = terminal.getLine(row);
        // A missing line yields an empty string, so result indexes still equal row numbers; the
        // smaller of the two widths keeps the index inside the line's cells.
        for (int col = 0; line && col < std::min(line->dataSize(), terminal.cols()); ++col) {
            const CharData& cell = (*line)[col];
            if (cell.width == 0) {
                continue;
            }
            text += cell.code == 0 ? std::string(" ") : utf8(terminal.character(cell.code));
        }
        // On an all-blank row the search returns npos, and adding 1 wraps it to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        result.push_back(std::move(text));
    }
    return result;
}

} // namespace kestrix
