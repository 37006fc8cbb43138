#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/TerminalView.h"

#include "ViewFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrix {
namespace {

using testing::feedAndGrab;
using testing::near;
using testing::pixelAt;
using testing::shownView;

constexpr double cw = 8;
constexpr double ch = 16;

QColor cellCentre(const QImage& image, int col, int row) {
    return pixelAt(image, cw * col + cw / 2, ch * row + ch / 2);
}

TEST(TerminalViewDrawingTest, BackgroundRunAndBlankCells) {
    auto view = shownView();
    const QImage image = feedAndGrab(*view, "\x1b[41m  \x1b[0m");
    EXPECT_TRUE(near(cellCentre(image, 0, 0), QColor(0xC2, 0x36, 0x21)))
        << cellCentre(image, 0, 0).name().toStdString();
    EXPECT_TRUE(near(cellCentre(image, 1, 0), QColor(0xC2, 0x36, 0x21)));
    for (const auto& [col, row] : {std::pair{2, 0}, {5, 0}, {0, 3}, {19, 4}}) {
        EXPECT_EQ(cellCentre(image, col, row), QColor(0, 0, 0)) << col << "," << row;
    }
}

// A paint draws only the rows under its rectangle (Qt clips it to the rectangle anyway): on an
// unclipped painter, nothing is drawn below the rows it reaches into.
TEST(TerminalViewDrawingTest, APaintDrawsOnlyTheRowsUnderItsRectangle) {
    auto view = shownView();
    view->feed(std::string_view("\x1b[41mab\r\ncd\r\nef\x1b[0m"));
    const QColor untouched(Qt::magenta);
    const auto paintedRows = [&](int top, int height) {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(untouched);
        QPainter painter(&image);
        view->drawTerminalContents(QRect(0, top, view->width(), height), painter,
                                   view->getTerminal().buffer().yDisp());
        painter.end();
        std::vector<int> rows;
        for (int row = 0; row < 5; ++row) {
            if (image.pixelColor(2, static_cast<int>(ch * row + ch / 2)) != untouched) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    EXPECT_EQ(paintedRows(16, 16), std::vector<int>{1});
    EXPECT_EQ(paintedRows(16, 32), (std::vector<int>{1, 2}));
    // One pixel row into the next text row takes that row too.
    EXPECT_EQ(paintedRows(16, 17), (std::vector<int>{1, 2}));
}

TEST(TerminalViewDrawingTest, BoldPaletteColoursBrighten) {
    auto view = shownView();
    // Full blocks show the foreground over the whole cell.
    const QImage image = feedAndGrab(*view, "\x1b[1;31m\u2588\x1b[37m\u2588\x1b[0m");
    EXPECT_TRUE(near(cellCentre(image, 0, 0), QColor(252, 57, 31)))
        << cellCentre(image, 0, 0).name().toStdString();
    EXPECT_TRUE(near(cellCentre(image, 1, 0), QColor(203, 204, 205)))
        << cellCentre(image, 1, 0).name().toStdString();
}

TEST(TerminalViewDrawingTest, BoxLinesJoinAndFullBlockFillsItsCell) {
    auto view = shownView();
    const QImage image =
        feedAndGrab(*view, "\x1b[37m\u2500\u2500\u2500\u2500\u2500\r\n\u2588\x1b[0m");
    const double ratio = image.devicePixelRatio();
    // Some pixel row of the first text row is lit all along the five box cells.
    bool joined = false;
    for (int y = 0; y < static_cast<int>(ch * ratio) && !joined; ++y) {
        bool lit = true;
        for (int x = 0; x < static_cast<int>(5 * cw * ratio); ++x) {
            lit = lit && image.pixelColor(x, y) != QColor(0, 0, 0);
        }
        joined = lit;
    }
    EXPECT_TRUE(joined);
    for (int y = static_cast<int>(ch * ratio); y < static_cast<int>(2 * ch * ratio); ++y) {
        for (int x = 0; x < static_cast<int>(cw * ratio); ++x) {
            ASSERT_TRUE(near(image.pixelColor(x, y), QColor(203, 204, 205)))
                << x << "," << y << " " << image.pixelColor(x, y).name().toStdString();
        }
    }
    // The next cell stays untouched.
    EXPECT_EQ(pixelAt(image, cw * 1.5, ch * 1.5), QColor(0, 0, 0));
}

// Rows of lit pixels in the lower part of a blank underlined cell.
std::vector<int> litRows(const QImage& image, int col, int row) {
    std::vector<int> rows;
    const double ratio = image.devicePixelRatio();
    const int x0 = static_cast<int>(cw * col * ratio);
    for (int y = static_cast<int>(ch * row * ratio); y < static_cast<int>(ch * (row + 1) * ratio);
         ++y) {
        int lit = 0;
        for (int x = x0; x < x0 + static_cast<int>(cw * ratio); ++x) {
            lit += image.pixelColor(x, y) != QColor(0, 0, 0) ? 1 : 0;
        }
        if (lit > 0) {
            rows.push_back(lit);
        }
    }
    return rows;
}

TEST(TerminalViewDrawingTest, UnderlineStylesDrawTheirShapes) {
    auto view = shownView();
    // Blank cells, so only the decoration is lit: single, double, curly, dotted, dashed.
    const QImage image = feedAndGrab(*view, "\x1b[4:1m \x1b[4:2m \x1b[4:3m \x1b[4:4m \x1b[4:5m "
                                            "\x1b[0m \x1b[9m \x1b[0m");
    const auto single = litRows(image, 0, 0);
    const auto doubled = litRows(image, 1, 0);
    const auto curly = litRows(image, 2, 0);
    const auto dotted = litRows(image, 3, 0);
    const auto dashed = litRows(image, 4, 0);
    ASSERT_FALSE(single.empty());
    EXPECT_GT(doubled.size(), single.size());
    EXPECT_GT(curly.size(), single.size());
    ASSERT_FALSE(dotted.empty());
    ASSERT_FALSE(dashed.empty());
    // Patterned lines leave gaps along the cell.
    EXPECT_LT(dotted.front(), single.front());
    EXPECT_LT(dashed.front(), single.front());
    EXPECT_TRUE(litRows(image, 5, 0).empty());
    EXPECT_FALSE(litRows(image, 6, 0).empty()); // strikethrough
}

TEST(TerminalViewDrawingTest, DoubleWidthLineDrawsCellsTwiceAsWide) {
    auto view = shownView();
    const QImage image = feedAndGrab(*view, "\x1b#6\x1b[37m\u2588\x1b[0m");
    EXPECT_TRUE(near(pixelAt(image, cw * 0.5, ch / 2), QColor(203, 204, 205)));
    EXPECT_TRUE(near(pixelAt(image, cw * 1.5, ch / 2), QColor(203, 204, 205)));
    EXPECT_EQ(pixelAt(image, cw * 2.5, ch / 2), QColor(0, 0, 0));
}

TEST(TerminalViewDrawingTest, SelectionColoursItsCellsOverTheirBackground) {
    auto view = shownView();
    view->preserveSelectionDuringStreaming = true;
    const QColor highlight(10, 200, 90);
    view->setSelectedTextBackgroundColor(highlight);
    view->feed(std::string_view("\x1b[41m      \x1b[0m"));
    view->selection().setSelection({1, 0}, {3, 0});
    const QImage image = feedAndGrab(*view, "");
    EXPECT_TRUE(near(cellCentre(image, 0, 0), QColor(0xC2, 0x36, 0x21)));
    EXPECT_EQ(cellCentre(image, 1, 0), highlight);
    EXPECT_EQ(cellCentre(image, 2, 0), highlight);
    EXPECT_TRUE(near(cellCentre(image, 3, 0), QColor(0xC2, 0x36, 0x21)));
}

// The view paints opaquely without clearing first: a translucent selection must mix with the
// view's background, not with whatever the paint device held (the last frame on screen).
TEST(TerminalViewDrawingTest, TranslucentSelectionMixesWithTheBackgroundNotTheLastFrame) {
    auto view = shownView();
    view->preserveSelectionDuringStreaming = true;
    view->setSelectedTextBackgroundColor(QColor(255, 0, 0, 128));
    view->feed(std::string_view("      "));
    view->selection().setSelection({1, 0}, {3, 0});
    feedAndGrab(*view, "");
    QImage image(view->size(), QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    view->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_TRUE(near(cellCentre(image, 1, 0), QColor(128, 0, 0)))
        << cellCentre(image, 1, 0).name().toStdString();
}

TEST(TerminalViewDrawingTest, CaretShapesFocusedAndUnfocused) {
    struct Case {
        const char* sequence;
        CursorStyle style;
    };
    const QColor caret(0, 255, 0);
    for (const Case c :
         {Case{"\x1b[1 q", CursorStyle::blinkBlock}, Case{"\x1b[2 q", CursorStyle::steadyBlock},
          Case{"\x1b[3 q", CursorStyle::blinkUnderline},
          Case{"\x1b[4 q", CursorStyle::steadyUnderline}, Case{"\x1b[5 q", CursorStyle::blinkBar},
          Case{"\x1b[6 q", CursorStyle::steadyBar}}) {
        for (const bool focused : {true, false}) {
            auto view = shownView();
            view->setCaretColor(caret);
            view->setCaretViewTracksFocus(!focused);
            view->feed(std::string_view(c.sequence));
            ASSERT_EQ(view->caretView().style(), c.style);
            // Blinking is a timer effect; the shape is drawn at full opacity.
            view->caretView().disableAnimations();
            const QImage image = feedAndGrab(*view, "");
            const double ratio = image.devicePixelRatio();
            const auto at = [&](double x, double y) {
                return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            };
            const std::string label =
                std::string(c.sequence + 2) + (focused ? " focused" : " unfocused");
            if (!focused) {
                EXPECT_EQ(at(0.5, ch / 2), caret) << label;
                EXPECT_EQ(at(cw / 2, 0.5), caret) << label;
                EXPECT_EQ(at(cw - 0.5, ch / 2), caret) << label;
                EXPECT_NE(at(cw / 2, ch / 2), caret) << label;
                continue;
            }
            switch (c.style) {
            case CursorStyle::blinkBlock:
            case CursorStyle::steadyBlock:
                EXPECT_EQ(at(cw / 2, ch / 2), caret) << label;
                break;
            case CursorStyle::blinkUnderline:
            case CursorStyle::steadyUnderline:
                EXPECT_EQ(at(cw / 2, ch - 1), caret) << label;
                EXPECT_NE(at(cw / 2, ch / 2), caret) << label;
                break;
            case CursorStyle::blinkBar:
            case CursorStyle::steadyBar:
                EXPECT_EQ(at(1, ch / 2), caret) << label;
                EXPECT_NE(at(cw / 2, ch / 2), caret) << label;
                break;
            }
        }
    }
}

// The pixel tests again at device pixel ratio 2, in a child run of this binary.
TEST(TerminalViewDrawingTest, PixelTestsHoldAtScaleFactorTwo) {
    testing::expectPassingAtScaleFactorTwo(
        QStringLiteral("TerminalViewDrawingTest.*-*ScaleFactorTwo"), "9 tests");
}

} // namespace
} // namespace kestrix
