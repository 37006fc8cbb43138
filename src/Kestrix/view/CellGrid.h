#pragma once

#include "Kestrix/view/ColorCell.h"
#include "Kestrix/view/GridCell.h"
#include "Kestrix/view/TextCell.h"

#include <QColor>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// The screen as cells of whole pixels, drawn by passes over bands of rows whose fragments read a
// texel per cell. A software rasteriser sets up every quad on the calling thread, so backgrounds
// that cover whole cells and glyphs that lie unscaled inside one cell are taken out of the quad
// lists and into the grid; whatever does not fit stays a quad. Positions are drawable pixels with
// y upward.
class CellGrid {
public:
    struct Layout {
        int cols = 0;
        int rows = 0;
        int cellWidth = 0;
        int cellHeight = 0;
        int originY = 0;         // the lower edge of the bottom row
        std::uint32_t clear = 0; // the colour under every cell, premultiplied
        bool operator==(const Layout&) const = default;
    };
    // One screen row's share: its texels and the records left to quads.
    struct Row {
        int index = 0; // texel row, counted from the bottom
        std::vector<GridCell> cells;
        std::vector<ColorCell> backgrounds;
        std::vector<TextCell> glyphs;
        int glyphCount = 0; // glyphs taken into the grid
    };
    // A whole frame's texels, row by row from the bottom.
    struct Frame {
        Layout layout;
        std::vector<GridCell> cells;
        int glyphCount = 0;
    };

    // Cells of whole pixels, at most 255 each way, under a top edge on a whole pixel, over the
    // clear colour; none otherwise.
    static std::optional<Layout> layout(double cellWidth, double cellHeight, double top, int cols,
                                        int rows, const QColor& clear = Qt::transparent);
    // Splits the backgrounds and grayscale glyphs of screen row screenRow (0 at the top); glyph
    // atlas coordinates are fractions of atlasSize.
    static Row split(const Layout& layout, int screenRow, const std::vector<ColorCell>& backgrounds,
                     const std::vector<TextCell>& glyphs, int atlasSize);
    // An empty frame in storage, whose memory it keeps.
    static Frame frame(const Layout& layout, std::vector<GridCell> storage = {});
    static void place(Frame& frame, const Row& row);
    // The parts of a drawable of size pixels that the grid's cells leave uncovered.
    static std::vector<QRect> outside(const Layout& layout, QSize size);
};

} // namespace kestrix
