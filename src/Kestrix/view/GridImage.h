#pragma once

#include "Kestrix/view/CellGrid.h"
#include "Kestrix/view/GlFunctions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrix {

// The cell grid's pixels in a texture, kept row by row: a row is composed and uploaded only when
// the frame holds another split of it, or other layers, than the texture does. Copying rows of it
// into the framebuffer costs a software rasteriser a copy of memory, where a shader would shade
// every pixel with the rasteriser's threads.
class GridImage {
public:
    // Null when the context refuses the texture or its framebuffer.
    static std::unique_ptr<GridImage> create(GlFunctions* gl);
    ~GridImage();
    GridImage(const GridImage&) = delete;
    GridImage& operator=(const GridImage&) = delete;

    // Brings rowCount rows from firstRow (counted from the bottom) up to the frame's, in the
    // layers given (CellGrid's bits), with the glyphs of the atlas the rows were split for.
    void update(const CellGrid::Frame& frame, int firstRow, int rowCount, int layers,
                const CellGrid::Atlas& atlas);
    // Copies those rows into the bound draw framebuffer, where the layout puts them.
    void copyToFramebuffer(const CellGrid::Layout& layout, int firstRow, int rowCount);
    GLuint texture() const { return texture_; }
    // Rows composed since the image was made.
    int rowsComposed() const { return rowsComposed_; }

private:
    GridImage(GlFunctions* gl, GLuint texture, GLuint framebuffer);
    // A texture of the layout's size, every row unknown.
    void resize(const CellGrid::Layout& layout);

    // What a row of the texture was composed from: a row's serial (0 for none) and the layers.
    struct Composed {
        std::uint64_t serial = 0;
        int layers = 0;
        bool operator==(const Composed&) const = default;
    };
    static Composed composedFrom(const CellGrid::Frame& frame, int index, int layers);
    // The stale rows' pixels into pixels_, one row after the other in stale's order.
    void composeRows(const CellGrid::Frame& frame, const std::vector<int>& stale, int layers,
                     const CellGrid::Atlas& atlas);

    GlFunctions* gl_;
    GLuint texture_;
    GLuint framebuffer_;
    std::optional<CellGrid::Layout> layout_;
    std::vector<std::optional<Composed>> rows_;
    std::vector<std::uint32_t> pixels_;
    int rowsComposed_ = 0;
};

} // namespace kestrix
