#include "Kestrix/view/CellGrid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kestrix {

namespace {

constexpr int maxCellSide = 255;

// Records hold whole pixels exactly when they lie on them: whether every value does, and which.
// One pass without branches, which the compiler vectorises: every glyph of a frame comes here.
template <std::size_t N>
bool wholeNumbers(const std::array<float, N>& values, std::array<int, N>& whole) {
    bool all = true;
    for (std::size_t i = 0; i < N; ++i) {
        // Far out (or NaN) becomes a value that is not whole, and converts safely.
        const float value = std::abs(values[i]) < 1e6F ? values[i] : 0.5F;
        whole[i] = static_cast<int>(value);
        all = all & (static_cast<float>(whole[i]) == value);
    }
    return all;
}

// Premultiplied channels, red in the low byte.
std::uint32_t pack(float red, float green, float blue, float alpha) {
    const auto byte = [](float value) {
        return static_cast<std::uint32_t>(std::clamp(value, 0.0F, 1.0F) * 255.0F + 0.5F);
    };
    return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
}

// A straight colour drawn over a packed premultiplied one.
std::uint32_t over(const float color[4], std::uint32_t under) {
    const float alpha = color[3];
    const auto channel = [&](int index) {
        const float below = static_cast<float>(under >> (8 * index) & 0xFFU) / 255.0F;
        return (index < 3 ? color[index] * alpha : alpha) + below * (1 - alpha);
    };
    return pack(channel(0), channel(1), channel(2), channel(3));
}

std::uint32_t premultiplied(const float color[4]) {
    return over(color, 0);
}

// The cells of a run share their colours, so the last colour drawn over a packed one is kept
// rather than worked out again for every cell.
class LastOver {
public:
    std::uint32_t operator()(const float color[4], std::uint32_t under) {
        if (!std::equal(color, color + 4, color_.begin()) || under != under_) {
            std::copy_n(color, 4, color_.begin());
            under_ = under;
            packed_ = over(color, under);
        }
        return packed_;
    }

private:
    // NaN compares unequal to every colour, the first one included.
    std::array<float, 4> color_{std::numeric_limits<float>::quiet_NaN()};
    std::uint32_t under_ = 0;
    std::uint32_t packed_ = 0;
};

// A background that covers whole cells of the row fills them; a part past the grid's right edge
// stays a quad, unless it is the opaque clear colour that the margin is cleared to. Rows'
// backgrounds never overlap; were they to, the later one would win, as it does drawn opaque.
bool takeBackground(const CellGrid::Layout& layout, int bottom, const ColorCell& cell,
                    std::vector<GridCell>& cells, std::vector<ColorCell>& left, LastOver& colors) {
    std::array<int, 2> whole{};
    if (!wholeNumbers(std::array{cell.position[0], cell.size[0]}, whole)) {
        return false;
    }
    const auto [x0, width] = whole;
    const int right = layout.cols * layout.cellWidth;
    if (width <= 0 || cell.position[1] != static_cast<float>(bottom) ||
        cell.size[1] != static_cast<float>(layout.cellHeight) || x0 < 0 ||
        (x0 < right &&
         (x0 % layout.cellWidth != 0 || (x0 + width < right && width % layout.cellWidth != 0)))) {
        return false;
    }
    const std::uint32_t color = colors(cell.color, layout.clear);
    const int end = std::min(x0 + width, right);
    for (int col = x0 / layout.cellWidth; col < end / layout.cellWidth; ++col) {
        cells[col].background = color;
    }
    const bool clearsMargin = cell.color[3] == 1.0F && color == layout.clear;
    if (x0 + width > right && !clearsMargin) {
        ColorCell margin = cell;
        margin.position[0] = static_cast<float>(std::max(x0, right));
        margin.size[0] = static_cast<float>(x0 + width) - margin.position[0];
        left.push_back(margin);
    }
    return true;
}

// The columns of the row that a background left as a quad touches: drawn after the grid, it
// would cover their glyphs, which therefore stay quads too.
void markCovered(const CellGrid::Layout& layout, int bottom, const ColorCell& cell,
                 std::vector<bool>& covered) {
    const float y0 = cell.position[1];
    const float y1 = y0 + cell.size[1];
    if (y1 <= static_cast<float>(bottom) || y0 >= static_cast<float>(bottom + layout.cellHeight)) {
        return;
    }
    const float x0 = std::max(cell.position[0], 0.0F);
    const float x1 = cell.position[0] + cell.size[0];
    const int first = static_cast<int>(x0) / layout.cellWidth;
    const int last = std::min(
        static_cast<int>(std::ceil(x1 / static_cast<float>(layout.cellWidth))), layout.cols);
    for (int col = first; col < last; ++col) {
        covered[col] = true;
    }
}

// A glyph drawn at its own size on whole pixels inside one cell, the first in that cell, draws the
// same pixels from the grid.
bool takeGlyph(const CellGrid::Layout& layout, int bottom, const TextCell& cell, int atlasSize,
               const std::vector<bool>& covered, std::vector<GridCell>& cells, int& glyphCount,
               LastOver& colors) {
    const auto side = static_cast<float>(atlasSize);
    std::array<int, 8> whole{};
    if (!wholeNumbers(std::array{cell.position[0], cell.position[1], cell.size[0], cell.size[1],
                                 cell.texOrigin[0] * side, cell.texOrigin[1] * side,
                                 cell.texSize[0] * side, cell.texSize[1] * side},
                      whole)) {
        return false;
    }
    const auto [x0, y0, width, height, atlasX, atlasY, atlasWidth, atlasHeight] = whole;
    // The grid composes its pixels from the atlas, so the glyph must lie inside it.
    if (atlasWidth != width || atlasHeight != height || width <= 0 || height <= 0 || x0 < 0 ||
        atlasX < 0 || atlasY < 0 || atlasX + width > atlasSize || atlasY + height > atlasSize) {
        return false;
    }
    const int col = x0 / layout.cellWidth;
    const int left = x0 - col * layout.cellWidth;
    const int lower = y0 - bottom;
    if (col >= layout.cols || left + width > layout.cellWidth || lower < 0 ||
        lower + height > layout.cellHeight || cells[col].glyphBox != 0 || covered[col]) {
        return false;
    }
    GridCell& target = cells[col];
    target.foreground = colors(cell.color, 0);
    target.atlasOrigin = static_cast<std::uint16_t>(atlasX - left) |
                         static_cast<std::uint32_t>(static_cast<std::uint16_t>(atlasY - lower))
                             << 16;
    target.glyphBox = static_cast<std::uint32_t>(left) | static_cast<std::uint32_t>(lower) << 8 |
                      static_cast<std::uint32_t>(left + width) << 16 |
                      static_cast<std::uint32_t>(lower + height) << 24;
    ++glyphCount;
    return true;
}

// A glyph's colour at each coverage over a background, all premultiplied RGBA8, worked out as the
// blend of a glyph quad over a cell would: in floats from the bytes, rounded once.
using InkTable = std::array<std::uint32_t, 256>;

InkTable inkTable(std::uint32_t foreground, std::uint32_t background) {
    const auto channel = [](std::uint32_t color, int index) {
        return static_cast<float>(color >> (8 * index) & 0xFFU) / 255.0F;
    };
    InkTable table{};
    for (std::size_t coverage = 0; coverage < table.size(); ++coverage) {
        const float covered = static_cast<float>(coverage) / 255.0F;
        const float inkAlpha = channel(foreground, 3) * covered;
        const auto mixed = [&](int index) {
            return channel(foreground, index) * covered +
                   channel(background, index) * (1.0F - inkAlpha);
        };
        table[coverage] = pack(mixed(0), mixed(1), mixed(2), mixed(3));
    }
    return table;
}

// A screen holds few pairs of colours, each over many cells, so their tables are kept, up to a
// bound past which they start over.
const InkTable& cachedInkTable(std::uint32_t foreground, std::uint32_t background) {
    constexpr std::size_t maxTables = 512;
    static thread_local std::unordered_map<std::uint64_t, InkTable> tables;
    const std::uint64_t key = static_cast<std::uint64_t>(foreground) << 32 | background;
    if (const auto found = tables.find(key); found != tables.end()) {
        return found->second;
    }
    if (tables.size() >= maxTables) {
        tables.clear();
    }
    return tables.emplace(key, inkTable(foreground, background)).first->second;
}

} // namespace

std::optional<CellGrid::Layout> CellGrid::layout(double cellWidth, double cellHeight, double top,
                                                 int cols, int rows, const QColor& clear) {
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
    if (!whole(cellWidth) || !whole(cellHeight) || !whole(top) || cellWidth < 0.5 ||
        cellWidth > maxCellSide + 0.5 || cellHeight < 0.5 || cellHeight > maxCellSide + 0.5 ||
        std::abs(top) > 1e6 || cols < 1 || rows < 1) {
        return std::nullopt;
    }
    const auto height = static_cast<int>(std::lround(cellHeight));
    const float clearColor[4] = {
        static_cast<float>(clear.redF()), static_cast<float>(clear.greenF()),
        static_cast<float>(clear.blueF()), static_cast<float>(clear.alphaF())};
    return Layout{cols,
                  rows,
                  static_cast<int>(std::lround(cellWidth)),
                  height,
                  static_cast<int>(std::lround(top)) - rows * height,
                  premultiplied(clearColor)};
}

CellGrid::Row CellGrid::split(const Layout& layout, int screenRow,
                              const std::vector<ColorCell>& backgrounds,
                              const std::vector<TextCell>& glyphs, int atlasSize) {
    static std::atomic<std::uint64_t> splits{0};
    Row row;
    row.index = layout.rows - 1 - screenRow;
    row.serial = ++splits;
    row.cells.assign(static_cast<std::size_t>(layout.cols), GridCell{layout.clear});
    const int bottom = layout.originY + row.index * layout.cellHeight;
    std::vector<bool> covered(row.cells.size());
    LastOver backgroundOver;
    for (const ColorCell& cell : backgrounds) {
        if (!takeBackground(layout, bottom, cell, row.cells, row.backgrounds, backgroundOver)) {
            markCovered(layout, bottom, cell, covered);
            row.backgrounds.push_back(cell);
        }
    }
    LastOver glyphOver;
    for (const TextCell& cell : glyphs) {
        if (!takeGlyph(layout, bottom, cell, atlasSize, covered, row.cells, row.glyphCount,
                       glyphOver)) {
            row.glyphs.push_back(cell);
        }
    }
    return row;
}

CellGrid::Frame CellGrid::frame(const Layout& layout) {
    return Frame{layout, std::vector<const Row*>(static_cast<std::size_t>(layout.rows)), 0};
}

void CellGrid::place(Frame& frame, const Row& row) {
    if (row.index < 0 || row.index >= frame.layout.rows) {
        return;
    }
    frame.rows[static_cast<std::size_t>(row.index)] = &row;
    frame.glyphCount += row.glyphCount;
}

void CellGrid::compose(const Layout& layout, const Row* row, int layers, const Atlas& atlas,
                       std::uint32_t* pixels) {
    const int width = layout.cols * layout.cellWidth;
    const std::uint32_t clear = (layers & backgrounds) != 0 ? layout.clear : 0;
    if (row == nullptr) {
        std::fill_n(pixels, static_cast<std::size_t>(width) * layout.cellHeight, clear);
        return;
    }
    for (int col = 0; col < layout.cols; ++col) {
        const GridCell& cell = row->cells[static_cast<std::size_t>(col)];
        const std::uint32_t background = (layers & backgrounds) != 0 ? cell.background : 0;
        std::uint32_t* corner = pixels + static_cast<std::ptrdiff_t>(col) * layout.cellWidth;
        for (int y = 0; y < layout.cellHeight; ++y) {
            std::fill_n(corner + static_cast<std::ptrdiff_t>(y) * width, layout.cellWidth,
                        background);
        }
        if (cell.glyphBox == 0 || (layers & glyphs) == 0) {
            continue;
        }
        const InkTable& ink = cachedInkTable(cell.foreground, background);
        const auto box = [&](int byte) {
            return static_cast<int>(cell.glyphBox >> (8 * byte) & 0xFFU);
        };
        // The atlas texel under the cell's corner, as int16 each way.
        const int originX = static_cast<std::int16_t>(cell.atlasOrigin & 0xFFFFU);
        const int originY = static_cast<std::int16_t>(cell.atlasOrigin >> 16);
        for (int y = box(1); y < box(3); ++y) {
            const auto* coverage = reinterpret_cast<const std::uint8_t*>(atlas.pixels.constData()) +
                                   static_cast<qsizetype>(originY + y) * atlas.size + originX;
            std::uint32_t* out = corner + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = box(0); x < box(2); ++x) {
                out[x] = ink[coverage[x]];
            }
        }
    }
}

std::vector<QRect> CellGrid::outside(const Layout& layout, QSize size) {
    const int right = layout.cols * layout.cellWidth;
    const int top = layout.originY + layout.rows * layout.cellHeight;
    std::vector<QRect> parts;
    for (const QRect& part : {QRect(right, 0, size.width() - right, size.height()),
                              QRect(0, 0, std::min(right, size.width()), layout.originY),
                              QRect(0, top, std::min(right, size.width()), size.height() - top)}) {
        if (part.width() > 0 && part.height() > 0) {
            parts.push_back(part);
        }
    }
    return parts;
}

} // namespace kestrix
