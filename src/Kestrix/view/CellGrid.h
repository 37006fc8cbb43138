#pragma once

#include "Kestrix/view/ColorCell.h"
#include "Kestrix/view/GridCell.h"
#include "Kestrix/view/TextCell.h"

#include <QByteArray>
#include <QColor>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// The screen as cells of whole pixels, composed on the CPU row by row and copied into the
// framebuffer. A software rasteriser sets up every quad on the calling thread and pays for every
// pixel a shader shades, so backgrounds that cover whole cells and glyphs that lie unscaled inside
// one cell are taken out of the quad lists and into the grid; whatever does not fit stays a quad.
// Positions are drawable pixels with y upward.
class CellGrid {
public:
    // Layer bits of a composition: the backgrounds (opaque over the clear colour), the glyphs.
    static constexpr int backgrounds = 1;
    static constexpr int glyphs = 2;

    struct Layout {
        int cols = 0;
        int rows = 0;
        int cellWidth = 0;
        int cellHeight = 0;
        int originY = 0;         // the lower edge of the bottom row
        std::uint32_t clear = 0; // the colour under every cell, premultiplied
        bool operator==(const Layout&) const = default;
    };
    // One screen row's share: its cells and the records left to quads.
    struct Row {
        int index = 0; // grid row, counted from the bottom
        // Tells this split from every other, so that pixels composed from it are known as current.
        std::uint64_t serial = 0;
        std::vector<GridCell> cells;
        std::vector<ColorCell> backgrounds;
        std::vector<TextCell> glyphs;
        int glyphCount = 0; // glyphs taken into the grid
    };
    // A whole frame: the rows placed in it, by index from the bottom; it points into them, so
    // they must outlive it. A row never placed holds the clear colour alone.
    struct Frame {
        Layout layout;
        std::vector<const Row*> rows;
        int glyphCount = 0;
    };
    // The grayscale atlas that the cells' glyphs lie in: size × size bytes, the lowest row first.
    struct Atlas {
        const QByteArray& pixels;
        int size = 0;
    };

    // Cells of whole pixels, at most 255 each way, under a top edge on a whole pixel, over the
    // clear colour; none otherwise.
    static std::optional<Layout> layout(double cellWidth, double cellHeight, double top, int cols,
                                        int rows, const QColor& clear = Qt::transparent);
    // Splits the backgrounds and grayscale glyphs of screen row screenRow (0 at the top); glyph
    // atlas coordinates are fractions of atlasSize.
    static Row split(const Layout& layout, int screenRow, const std::vector<ColorCell>& backgrounds,
                     const std::vector<TextCell>& glyphs, int atlasSize);
    static Frame frame(const Layout& layout);
    static void place(Frame& frame, const Row& row);
    // The pixels of a row (the clear colour alone without one) in the layers asked for, into
    // pixels: cellHeight rows of cols * cellWidth premultiplied RGBA8 pixels, the lowest first, as
    // the framebuffer holds them. A glyph's colour times its atlas coverage lies over its background as a blend
    // would put it there. The atlas must still hold the row's glyphs where it was split.
    static void compose(const Layout& layout, const Row* row, int layers, const Atlas& atlas,
                        std::uint32_t* pixels);
    // The parts of a drawable of size pixels that the grid's cells leave uncovered.
    static std::vector<QRect> outside(const Layout& layout, QSize size);
};

} // namespace kestrix
