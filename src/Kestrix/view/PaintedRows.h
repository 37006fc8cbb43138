#pragma once

#include "Kestrix/buffer/BufferLine.h"
#include "Kestrix/buffer/CellStyle.h"
#include "Kestrix/view/KittyCacheStamp.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// What each screen row of a view shows, or is about to show with the paint asked for: the line,
// its cells and images, and the images of the screen. An agent draws its whole screen again for
// each key; the rows it draws as they were need no repaint. A row forgotten, or never asked for,
// shows nothing known.
class PaintedRows {
public:
    void remember(int row, const BufferLine& line, const KittyCacheStamp& kitty);
    void forget(int row);
    // Whether the row shows the line's cells as they are now.
    bool shows(int row, const BufferLine& line, const KittyCacheStamp& kitty) const;

private:
    // A cell by its character, width and style words: they compare at a fraction of the cost of
    // the unpacked attribute, and as a whole they say the same.
    struct Cell {
        std::int32_t code = 0;
        int width = 1;
        CellStyle style;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Row {
        std::uint64_t identity = 0;
        BufferLine::RenderLineMode renderMode = BufferLine::RenderLineMode::single;
        std::optional<std::vector<TerminalImagePtr>> images;
        std::vector<Cell> cells;
        KittyCacheStamp kitty;
    };

    static Cell cellOf(const BufferLine& line, int col) {
        return {line.codeAt(col), line.getWidth(col), line.styleAt(col)};
    }

    std::vector<std::optional<Row>> rows_;
};

} // namespace kestrix
