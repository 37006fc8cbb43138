#include "Kestrix/view/CellGrid.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(CellGrid, LayoutNeedsCellsOfWholePixels) {
    const auto layout = CellGrid::layout(8, 16, 100, 10, 5);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->cellWidth, 8);
    EXPECT_EQ(layout->cellHeight, 16);
    // The bottom row's lower edge: the top less five rows.
    EXPECT_EQ(layout->originY, 20);
    EXPECT_FALSE(CellGrid::layout(7.5, 16, 100, 10, 5)); // a fractional scale
    EXPECT_FALSE(CellGrid::layout(8, 16, 100.5, 10, 5));
    EXPECT_FALSE(CellGrid::layout(256, 16, 100, 10, 5)); // past a byte of the glyph box
    EXPECT_FALSE(CellGrid::layout(8, 16, 100, 0, 5));
}

TEST(CellGrid, OutsideIsWhatTheCellsLeaveUncovered) {
    // 10 columns of 8 × 16 pixels, 3 rows under a top edge.
    const auto grid = [](int top) { return *CellGrid::layout(8, 16, top, 10, 3); };
    const struct {
        const char* what;
        CellGrid::Layout layout;
        QSize size;
        std::vector<QRect> outside;
    } cases[] = {
        {"an exact fit", grid(48), {80, 48}, {}},
        {"a margin right and above", grid(48), {85, 60}, {{80, 0, 5, 60}, {0, 48, 80, 12}}},
        {"a margin below", grid(60), {80, 60}, {{0, 0, 80, 12}}},
        {"cells past the top and right", grid(70), {70, 60}, {{0, 0, 70, 22}}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CellGrid::outside(test.layout, test.size), test.outside) << test.what;
    }
}

// 10 columns of 8 × 16 pixels, 3 rows; screen row 1 lies from y = 16 to 32. The atlas is 64
// texels wide.
class CellGridSplit : public ::testing::Test {
protected:
    static constexpr int atlasSize = 64;
    const CellGrid::Layout layout = *CellGrid::layout(8, 16, 48, 10, 3);

    static ColorCell background(float x, float width, float y = 16, float height = 16) {
        return ColorCell{{x, y}, {width, height}, {1, 0, 0, 0.5F}};
    }
    // A glyph of width × height at (x, y), drawn from atlas texel (10, 20) at its own size unless
    // the atlas region is given another size.
    static TextCell glyph(float x, float y, float width = 5, float height = 9,
                          float atlasWidth = 0) {
        const float side = atlasSize;
        return TextCell{{x, y},
                        {width, height},
                        {10 / side, 20 / side},
                        {(atlasWidth > 0 ? atlasWidth : width) / side, height / side},
                        {0, 0, 1, 1}};
    }
    CellGrid::Row split(const std::vector<ColorCell>& backgrounds,
                        const std::vector<TextCell>& glyphs) const {
        return CellGrid::split(layout, 1, backgrounds, glyphs, atlasSize);
    }
};

TEST_F(CellGridSplit, BackgroundsOfWholeCellsGoToTheGrid) {
    // Columns 2 to 4, then a run from column 8 on past the grid's right edge (80) to 90.
    const auto row = split({background(16, 24), background(64, 26), background(3, 8)}, {});
    EXPECT_EQ(row.index, 1);
    // Red at half alpha, premultiplied.
    const std::uint32_t halfRed = 128 | 128U << 24;
    for (int col = 0; col < 10; ++col) {
        const bool filled = (col >= 2 && col < 5) || col >= 8;
        EXPECT_EQ(row.cells[col].background, filled ? halfRed : 0) << col;
    }
    // What stays a quad: the part in the margin and the run off the cell edges.
    ASSERT_EQ(row.backgrounds.size(), 2u);
    EXPECT_EQ(row.backgrounds[0].position[0], 80);
    EXPECT_EQ(row.backgrounds[0].size[0], 10);
    EXPECT_EQ(row.backgrounds[1].position[0], 3);
}

// The margin right of the grid is cleared to the clear colour before the quads are drawn.
TEST_F(CellGridSplit, MarginPartsInTheOpaqueClearColourAreLeftToTheClear) {
    const auto blue = *CellGrid::layout(8, 16, 48, 10, 3, QColor(0, 0, 255));
    const auto filled = [](float x, float width, std::array<float, 4> color) {
        ColorCell cell = background(x, width);
        std::copy_n(color.begin(), 4, cell.color);
        return cell;
    };
    const std::array<float, 4> opaqueBlue{0, 0, 1, 1};
    const struct {
        const char* what;
        ColorCell cell;
        std::size_t quads;
    } cases[] = {
        {"a run past the edge in the clear colour", filled(64, 26, opaqueBlue), 0},
        {"a fill of the margin alone in the clear colour", filled(80, 10, opaqueBlue), 0},
        {"a fill of the margin in another colour", filled(80, 10, {1, 0, 0, 1}), 1},
        {"the clear colour not opaque", filled(80, 10, {0, 0, 1, 0.5F}), 1},
    };
    for (const auto& test : cases) {
        const auto row = CellGrid::split(blue, 1, {test.cell}, {}, atlasSize);
        EXPECT_EQ(row.backgrounds.size(), test.quads) << test.what;
    }
    // Over a clear colour that is not opaque, a margin drawn opaque still shows.
    EXPECT_EQ(split({filled(80, 10, opaqueBlue)}, {}).backgrounds.size(), 1u);
}

TEST_F(CellGridSplit, AGlyphInsideItsCellGoesToTheGridWithItsPlace) {
    // Column 3 starts at x = 24: the glyph sits 1 pixel in and 2 up.
    const auto row = split({}, {glyph(25, 18)});
    EXPECT_TRUE(row.glyphs.empty());
    EXPECT_EQ(row.glyphCount, 1);
    const GridCell& cell = row.cells[3];
    EXPECT_EQ(cell.foreground, 0xFFFF0000U);
    EXPECT_EQ(cell.glyphBox, 1U | 2U << 8 | 6U << 16 | 11U << 24);
    // The atlas texel under the cell's corner.
    EXPECT_EQ(cell.atlasOrigin, 9U | 18U << 16);
}

TEST_F(CellGridSplit, GlyphsThatDoNotFitOneCellStayQuads) {
    const struct {
        const char* what;
        TextCell cell;
    } cases[] = {
        {"past the cell's right edge", glyph(28, 18)},
        {"below the row", glyph(25, 14)},
        {"above the row", glyph(25, 24)},
        {"between pixels", glyph(25.5F, 18)},
        {"scaled from the atlas", glyph(25, 18, 5, 9, 10)},
        {"left of the grid", glyph(-2, 18)},
        {"reaching past the atlas",
         [] {
             TextCell cell = glyph(25, 18);
             cell.texOrigin[0] = 62.0F / atlasSize;
             return cell;
         }()},
    };
    for (const auto& test : cases) {
        const auto row = split({}, {test.cell});
        EXPECT_EQ(row.glyphs.size(), 1u) << test.what;
        EXPECT_EQ(row.glyphCount, 0) << test.what;
    }
}

TEST_F(CellGridSplit, LaterGlyphsOfACellAndGlyphsUnderQuadBackgroundsStayQuads) {
    // Drawn after the grid, a second glyph of column 3 still lands over the first; a background
    // left as a quad over column 6 would cover a glyph the grid drew there.
    const auto row = split({background(50, 4)}, {glyph(25, 18), glyph(26, 18), glyph(49, 18)});
    EXPECT_EQ(row.glyphCount, 1);
    ASSERT_EQ(row.glyphs.size(), 2u);
    EXPECT_EQ(row.glyphs[0].position[0], 26);
    EXPECT_EQ(row.glyphs[1].position[0], 49);
}

// Colours go premultiplied; backgrounds over the clear colour, which cells without one keep.
TEST_F(CellGridSplit, ColoursArePremultipliedAndBackgroundsLieOverTheClearColour) {
    const auto blue = *CellGrid::layout(8, 16, 48, 10, 3, QColor(0, 0, 255));
    TextCell halfGreen = glyph(25, 18);
    std::copy_n(std::array{0.0F, 1.0F, 0.0F, 0.5F}.begin(), 4, halfGreen.color);
    const auto row = CellGrid::split(blue, 1, {background(16, 8)}, {halfGreen}, atlasSize);
    const std::uint32_t opaqueBlue = 255U << 16 | 255U << 24;
    EXPECT_EQ(row.cells[2].background, 128U | 128U << 16 | 255U << 24);
    EXPECT_EQ(row.cells[3].background, opaqueBlue);
    EXPECT_EQ(row.cells[3].foreground, 128U << 8 | 128U << 24);
    EXPECT_EQ(blue.clear, opaqueBlue);
}

TEST(CellGridFrame, RowsLandAtTheirIndexFromTheBottom) {
    const auto layout = *CellGrid::layout(8, 16, 48, 2, 3);
    CellGrid::Frame frame = CellGrid::frame(layout);
    CellGrid::Row row;
    row.index = 2;
    row.glyphCount = 1;
    CellGrid::place(frame, row);
    ASSERT_EQ(frame.rows.size(), 3u);
    EXPECT_EQ(frame.rows[2], &row);
    EXPECT_EQ(frame.rows[0], nullptr);
    EXPECT_EQ(frame.glyphCount, 1);
}

// 2 columns of 3 × 2 pixels over an opaque blue clear colour; an atlas of 4 × 4 whose texel
// (x, y) holds 16 * y + x + 1 as coverage.
class CellGridCompose : public ::testing::Test {
protected:
    const CellGrid::Layout layout = *CellGrid::layout(3, 2, 2, 2, 1, QColor(0, 0, 255));
    const QByteArray atlasPixels = [] {
        QByteArray pixels(16, '\0');
        for (int i = 0; i < 16; ++i) {
            pixels[i] = static_cast<char>(16 * (i / 4) + i % 4 + 1);
        }
        return pixels;
    }();
    const CellGrid::Atlas atlas{atlasPixels, 4};

    // Column 0 has a half red background under a white glyph one pixel wide and two high at its
    // x = 1, from atlas texel (2, 1): coverage 19 below, 35 above.
    CellGrid::Row row() const {
        ColorCell background{{0, 0}, {3, 2}, {1, 0, 0, 0.5F}};
        TextCell glyph{{1, 0}, {1, 2}, {2 / 4.0F, 1 / 4.0F}, {1 / 4.0F, 2 / 4.0F}, {1, 1, 1, 1}};
        return CellGrid::split(layout, 0, {background}, {glyph}, atlas.size);
    }
    std::vector<std::uint32_t> compose(const CellGrid::Row* from, int layers) const {
        std::vector<std::uint32_t> pixels(
            static_cast<std::size_t>(layout.cols * layout.cellWidth * layout.cellHeight));
        CellGrid::compose(layout, from, layers, atlas, pixels.data());
        return pixels;
    }
};

TEST_F(CellGridCompose, GlyphsLieOverTheirBackgroundsInTheLayersAskedFor) {
    const CellGrid::Row split = row();
    ASSERT_EQ(split.glyphCount, 1);
    const auto rgba = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
        return r | g << 8 | b << 16 | a << 24;
    };
    const std::uint32_t blue = rgba(0, 0, 255, 255);
    const std::uint32_t red = rgba(128, 0, 128, 255); // half red over the blue
    const struct {
        const char* what;
        const CellGrid::Row* row;
        int layers;
        std::vector<std::uint32_t> pixels; // the lower pixel row first
    } cases[] = {
        {"no row: the clear colour", nullptr, CellGrid::backgrounds | CellGrid::glyphs,
         std::vector<std::uint32_t>(12, blue)},
        // White at coverage c / 255 over the red, as a blend rounds it.
        {"both layers",
         &split,
         CellGrid::backgrounds | CellGrid::glyphs,
         {red, rgba(137, 19, 137, 255), red, blue, blue, blue, //
          red, rgba(145, 35, 145, 255), red, blue, blue, blue}},
        {"backgrounds alone",
         &split,
         CellGrid::backgrounds,
         {red, red, red, blue, blue, blue, red, red, red, blue, blue, blue}},
        {"glyphs alone, over nothing",
         &split,
         CellGrid::glyphs,
         {0, rgba(19, 19, 19, 19), 0, 0, 0, 0, 0, rgba(35, 35, 35, 35), 0, 0, 0, 0}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(compose(test.row, test.layers), test.pixels) << test.what;
    }
}

} // namespace
} // namespace kestrix
