#pragma once

#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/buffer/TerminalImage.h"

#include <string>

namespace kestrix::test {

inline CharData cell(char32_t ch, int width = 1) {
    CharData data;
    data.setValue(static_cast<std::int32_t>(ch), width);
    return data;
}

// A row whose cells spell the text, one cell per character.
inline BufferLinePtr lineOf(std::u32string_view text) {
    auto line = std::make_shared<BufferLine>(static_cast<int>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        line->set(static_cast<int>(i), cell(text[i]));
    }
    // Setting the cells raises the generation, so it is put back to 0 to let tests count just
    // their own changes.
    line->generation = 0;
    return line;
}

// Cells as text, with "." for empty cells.
inline std::u32string textOf(const BufferLine& line) {
    return line.translateToString(false, 0, -1, false, [](const CharData& c) {
        // Code 0 becomes a dot, which keeps an empty cell distinct from a written space.
        return std::u32string(1, c.code == 0 ? U'.' : c.getCharacter());
    });
}

class FakeImage : public TerminalImage {
public:
    int pixelWidth() const override { return 10; }
    int pixelHeight() const override { return 20; }
    int col() const override { return col_; }
    void setCol(int col) override { col_ = col; }

private:
    int col_ = 0;
};

} // namespace kestrix::test
