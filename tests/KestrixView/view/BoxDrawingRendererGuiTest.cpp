#include "Kestrix/view/BoxDrawingRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace kestrix {
namespace {

// One cell drawn at scale 1 in white on black; each pixel row as a string of '#' and '.'.
std::vector<std::string> drawCell(uint32_t codePoint, int width, int height, int thickness) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        BoxDrawingRenderer::draw(codePoint, painter, QPointF(0, 0), QSizeF(width, height), 1.0,
                                 Qt::white, thickness);
    }
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += image.pixelColor(x, y) == QColor(Qt::black) ? '.' : '#';
        }
        rows.push_back(row);
    }
    return rows;
}

// Four cells of a character at scale 1, white on black: drawn as one cell four wide, or one by
// one.
QImage drawFour(uint32_t codePoint, bool asOne) {
    constexpr int width = 9;
    constexpr int height = 18;
    QImage image(4 * width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (int cell = 0; cell < (asOne ? 1 : 4); ++cell) {
        BoxDrawingRenderer::draw(codePoint, painter, QPointF(cell * width, 0),
                                 QSizeF(asOne ? 4 * width : width, height), 1.0, Qt::white, 2);
    }
    return image;
}

// The characters said to span their cells draw a run of cells as one wide cell would, pixel for
// pixel; the rule of an agent's screen is one of them, its corners and dashes are not.
TEST(BoxDrawingRendererTest, ARunOfACharacterSpanningItsCellsDrawsAsOneWideCell) {
    for (uint32_t codePoint = 0x23BA; codePoint <= 0x257F; ++codePoint) {
        if (BoxDrawingRenderer::spansItsCell(codePoint)) {
            EXPECT_EQ(drawFour(codePoint, true), drawFour(codePoint, false))
                << std::hex << codePoint;
        }
    }
    EXPECT_TRUE(BoxDrawingRenderer::spansItsCell(0x2500));
    for (uint32_t codePoint : {0x2504u, 0x250Cu, 0x253Cu, 0x256Du}) {
        EXPECT_FALSE(BoxDrawingRenderer::spansItsCell(codePoint)) << std::hex << codePoint;
    }
}

TEST(BoxDrawingRendererTest, LightAndHeavyStrokesSitOnWholePixels) {
    const auto horizontal = drawCell(0x2500, 9, 18, 2);
    for (int y = 0; y < 18; ++y) {
        EXPECT_EQ(horizontal[y], y == 8 || y == 9 ? "#########" : ".........") << y;
    }
    const auto vertical = drawCell(0x2502, 9, 18, 2);
    const auto heavy = drawCell(0x2503, 9, 18, 2);
    for (int y = 0; y < 18; ++y) {
        EXPECT_EQ(vertical[y], "...##....") << y;
        EXPECT_EQ(heavy[y], "..####...") << y;
    }
    const auto cross = drawCell(0x253C, 9, 18, 2);
    EXPECT_EQ(cross[0], "...##....");
    EXPECT_EQ(cross[8], "#########");
    EXPECT_EQ(cross[17], "...##....");
}

TEST(BoxDrawingRendererTest, DoubleCornerLeavesItsInnerBandOpen) {
    // U+2554: outer strokes at rows 6-7 and columns 1-2, inner ones at rows 10-11 and columns 5-6.
    const auto corner = drawCell(0x2554, 9, 18, 2);
    EXPECT_EQ(corner[6], ".########");
    EXPECT_EQ(corner[8], ".##......");
    EXPECT_EQ(corner[10], ".##..####");
    EXPECT_EQ(corner[17], ".##..##..");
}

TEST(BoxDrawingRendererTest, DashesSpreadEvenlyOrBecomeALine) {
    const auto dashes = drawCell(0x2504, 20, 18, 2);
    EXPECT_EQ(dashes[8], ".####...####...###..");
    const auto narrow = drawCell(0x2504, 5, 18, 2);
    EXPECT_EQ(narrow[8], "#####");
    const auto wide = drawCell(0x2504, 6, 18, 2);
    EXPECT_NE(wide[8], "######");
    const auto vertical = drawCell(0x2506, 9, 20, 2);
    EXPECT_EQ(vertical[0], "...##....") << "vertical dashes start at the top";
    EXPECT_EQ(vertical[19], ".........") << "and leave their gap at the bottom";
}

TEST(BoxDrawingRendererTest, RoundedCornerJoinsItsEdges) {
    const auto arc = drawCell(0x256D, 9, 18, 2);
    EXPECT_EQ(arc[17], "...##....") << "the vertical stroke reaches the bottom edge";
    EXPECT_EQ(arc[8].substr(6), "###") << "the horizontal stroke reaches the right edge";
    EXPECT_EQ(arc[0], ".........");
}

// The scan lines sit at the top, a quarter, three quarters and the bottom of the cell; U+23BF is
// the light vertical turning right along the bottom edge.
TEST(BoxDrawingRendererTest, ScanLinesAndTheToolResultMarkSitOnTheirRows) {
    const std::pair<uint32_t, int> scanLines[] = {
        {0x23BA, 0}, {0x23BB, 4}, {0x23BC, 12}, {0x23BD, 16}};
    for (const auto& [codePoint, top] : scanLines) {
        const auto cell = drawCell(codePoint, 9, 18, 2);
        for (int y = 0; y < 18; ++y) {
            EXPECT_EQ(cell[y], y == top || y == top + 1 ? "#########" : ".........")
                << std::hex << codePoint << std::dec << " row " << y;
        }
    }
    const auto mark = drawCell(0x23BF, 9, 18, 2);
    EXPECT_EQ(mark[0], "...##....");
    EXPECT_EQ(mark[15], "...##....");
    EXPECT_EQ(mark[16], "...######");
    EXPECT_EQ(mark[17], "...######");
}

TEST(BoxDrawingRendererTest, CodePointsOutsideTheRangeDrawNothing) {
    for (const auto& row : drawCell(0x2600, 9, 18, 2)) {
        EXPECT_EQ(row, ".........");
    }
}

} // namespace
} // namespace kestrix
