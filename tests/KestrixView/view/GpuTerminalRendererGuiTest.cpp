#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/GpuTerminalRenderer.h"
#include "Kestrix/view/GpuView.h"
#include "Kestrix/view/ShaderLibrary.h"
#include "Kestrix/view/SystemLog.h"
#include "Kestrix/view/TerminalView.h"

#include "GpuFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using testing::gpuFrame;
using testing::gpuView;
using testing::gpuViewOf;
using testing::near;
using testing::shownView;

// A shader source without one required function, in place of the built-in one while alive.
class BrokenShaders {
public:
    BrokenShaders() {
        QFile original(ShaderLibrary::defaultSourcePath());
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(original.readAll());
        text.replace(QStringLiteral("//! terminal_color_fragment"), QStringLiteral("//! other"));
        QFile file(dir_.filePath(QStringLiteral("Shaders.glsl")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        GpuTerminalRenderer::shaderSourcePath() = file.fileName();
    }
    ~BrokenShaders() {
        GpuTerminalRenderer::shaderSourcePath() = ShaderLibrary::defaultSourcePath();
    }

private:
    QTemporaryDir dir_;
};

TEST(GpuTerminalRendererGuiTest, RedBackgroundRunOnTheGpu) {
    auto view = gpuView();
    view->feed(std::string_view("\x1b[41m  \x1b[0m"));
    const QImage image = gpuFrame(*view);
    const QColor red(0xC2, 0x36, 0x21);
    for (int col : {0, 1}) {
        const QColor pixel = image.pixelColor(8 * col + 4, 8);
        EXPECT_TRUE(near(pixel, red)) << col << " " << pixel.name().toStdString();
    }
    EXPECT_EQ(image.pixelColor(8 * 2 + 4, 8), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(8 * 5 + 4, 8 + 16 * 3), QColor(0, 0, 0));
}

class RowCacheGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = gpuView(20, 5);
        gpuFrame(*view);
        renderer = gpuViewOf(*view)->renderer();
        gpuViewOf(*view)->makeCurrent();
        build();
    }
    void TearDown() override { gpuViewOf(*view)->doneCurrent(); }
    int build() {
        renderer->buildDrawData(1.0);
        return renderer->counters().rowsRebuilt;
    }

    std::unique_ptr<TerminalView> view;
    GpuTerminalRenderer* renderer = nullptr;
};

TEST_F(RowCacheGuiTest, RebuildsOnlyWhatChanged) {
    EXPECT_EQ(build(), 0);
    // An edited line fails its generation test.
    view->getTerminal().buffer().lines()[2]->generation += 1;
    EXPECT_EQ(build(), 1);
    // A dirty range rebuilds its rows even when their lines look unchanged.
    view->gpuDirtyRange = std::pair{1, 3};
    EXPECT_EQ(build(), 3);
    EXPECT_FALSE(view->gpuDirtyRange);
    // A range beyond the screen rebuilds nothing.
    view->gpuDirtyRange = std::pair{200, 210};
    EXPECT_EQ(build(), 0);
    // The other buffering mode reuses the cached lists, and coming back only remakes buffers.
    view->gpuBufferingMode = GpuBufferingMode::perFrameAggregated;
    EXPECT_EQ(build(), 0);
    view->gpuBufferingMode = GpuBufferingMode::perRowPersistent;
    EXPECT_EQ(build(), 0);
    // A new Kitty image, even one shown nowhere, voids every row.
    view->feed(std::string_view("\x1b_Ga=t,q=2,f=32,s=1,v=1,i=9;/wAA/w==\x1b\\"));
    EXPECT_EQ(build(), 5);
}

// Cached rows keep their grid cells, in which a translucent background lies over the clear
// colour: a new clear colour must reach them though no row changed.
TEST_F(RowCacheGuiTest, ANewClearColourReachesTheGridOfCachedRows) {
    view->setSelectedTextBackgroundColor(QColor(10, 200, 90, 128));
    view->selection().setSelection({0, 0}, {3, 0});
    view->gpuDirtyRange = std::pair{0, 0};
    build();
    view->setNativeBackgroundColor(QColor(20, 40, 90));
    view->gpuDirtyRange.reset();
    const DrawData data = renderer->buildDrawData(1.0);
    EXPECT_EQ(renderer->counters().rowsRebuilt, 0);
    ASSERT_TRUE(data.grid);
    // The top row's second cell: the selection colour at half alpha over the new clear colour.
    ASSERT_NE(data.grid->rows[4], nullptr);
    EXPECT_EQ(data.grid->rows[4]->cells[1].background, 15U | 120U << 8 | 90U << 16 | 255U << 24);
}

TEST_F(RowCacheGuiTest, ScrollingOneLineRebuildsEveryRow) {
    view->feed(std::string_view("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
    build();
    view->scrollUp(1);
    EXPECT_EQ(build(), 5);
}

TEST_F(RowCacheGuiTest, FullAtlasGrowsThenStartsOverWithOneRebuild) {
    GlyphAtlas& atlas = renderer->grayscaleAtlas();
    const auto fill = [&] {
        while (atlas.reserve(atlas.size(), 8)) {
        }
    };
    const auto buildWith = [&](const char* text) {
        view->feed(std::string_view(text));
        const int buildsBefore = renderer->counters().builds;
        build();
        return renderer->counters().builds - buildsBefore;
    };
    fill();
    EXPECT_EQ(buildWith("x"), 2);
    EXPECT_EQ(atlas.size(), 2048);
    EXPECT_FALSE(atlas.didReset());
    fill();
    EXPECT_EQ(buildWith("y"), 2);
    EXPECT_EQ(atlas.size(), 2048);
    // The next frame needs no retry.
    EXPECT_EQ(buildWith("z"), 1);
}

TEST(GpuSwitchGuiTest, SwitchingOnAndOff) {
    auto view = gpuView();
    QWidget* first = view->gpuView();
    view->setUseGpu(true);
    EXPECT_EQ(view->gpuView(), first);
    EXPECT_TRUE(view->caretView().isHidden());
    // The GPU draws the cursor: the hidden caret's blink, which would tick at the display's rate
    // for frames that never change, stays off through what restarts it.
    view->feed(std::string_view("\x1b[1 q"));
    view->setFocus();
    view->setFont(testing::pinnedFont());
    EXPECT_FALSE(view->caretView().isBlinking());
    view->setUseGpu(false);
    EXPECT_FALSE(view->isUsingGpuRenderer());
    EXPECT_EQ(view->gpuView(), nullptr);
    EXPECT_FALSE(view->caretView().isHidden());
    EXPECT_TRUE(view->caretView().isBlinking());
}

TEST(GpuSwitchGuiTest, ShaderMissingAFunctionKeepsQPainter) {
    auto view = shownView();
    const BrokenShaders broken;
    EXPECT_THROW(view->setUseGpu(true), GpuError);
    EXPECT_FALSE(view->isUsingGpuRenderer());
    EXPECT_EQ(view->gpuView(), nullptr);
}

TEST(GpuSwitchGuiTest, MovingToAnotherWindowRebindsOrFallsBackOnce) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    QWidget second;
    QWidget third;
    auto view = gpuView();
    gpuFrame(*view);
    QWidget* first = view->gpuView();

    view->setParent(&second);
    second.show();
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->gpuView() != first; }));
    EXPECT_TRUE(view->isUsingGpuRenderer());
    gpuFrame(*view);

    {
        const BrokenShaders broken;
        view->setParent(&third);
        third.show();
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isUsingGpuRenderer(); }));
    }
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("Kestrix: OpenGL renderer rebind failed; falling back to QPainter: "
                       "OpenGL library missing required function: terminal_text_vertex")));
    EXPECT_EQ(view->gpuView(), nullptr);
    EXPECT_FALSE(view->caretView().isHidden());

    // Later moves leave the GPU alone.
    view->setParent(&second);
    view->show();
    QTest::qWait(50);
    EXPECT_EQ(logged.size(), 1);
    EXPECT_FALSE(view->isUsingGpuRenderer());
    view->setParent(nullptr);
    SystemLog::setSink({});
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

// Mean colour of a rectangle of an image at scale 1.
QColor meanOf(const QImage& image, const QRect& area) {
    long r = 0;
    long g = 0;
    long b = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    }
    const long n = static_cast<long>(area.width()) * area.height();
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

// Compares two frames of 8 × 16 cells: each cell's background (its lower-left pixel) within ±2
// per channel, and the mean ink of each half of the cell (upper, lower, left, right) within a
// tolerance, so that a shape drawn in the wrong place shows even when its area is right. Cells
// whose lower-left pixel is ink on both paths can be left out of the background test.
void expectSameCells(const QImage& gpu, const QImage& painted, int cols, int rows, const char* what,
                     const std::function<bool(int col, int row)>& inkAtCorner = {}) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const QColor corner = painted.pixelColor(col * 8, row * 16 + 15);
            const QColor gpuCorner = gpu.pixelColor(col * 8, row * 16 + 15);
            EXPECT_TRUE((inkAtCorner && inkAtCorner(col, row)) || near(gpuCorner, corner, 2))
                << what << ": background " << col << "," << row << " gpu "
                << gpuCorner.name().toStdString() << " painted " << corner.name().toStdString();
            const QRect halves[] = {{col * 8, row * 16, 8, 8},
                                    {col * 8, row * 16 + 8, 8, 8},
                                    {col * 8, row * 16, 4, 16},
                                    {col * 8 + 4, row * 16, 4, 16}};
            for (const QRect& half : halves) {
                EXPECT_TRUE(near(meanOf(gpu, half), meanOf(painted, half), 24))
                    << what << ": ink " << col << "," << row << " gpu "
                    << meanOf(gpu, half).name().toStdString() << " painted "
                    << meanOf(painted, half).name().toStdString();
            }
        }
    }
}

// The same screen drawn by QPainter and then by the GPU; both images are kept in the temporary
// folder for a look.
std::pair<QImage, QImage> bothFrames(const std::string& screen, int cols, int rows,
                                     const std::function<void(TerminalView&)>& prepare,
                                     const QString& name) {
    auto view = shownView(cols, rows);
    view->setCaretViewTracksFocus(false);
    prepare(*view);
    const QImage painted = testing::feedAndGrab(*view, screen);
    view->setUseGpu(true);
    const QImage gpu = gpuFrame(*view);
    painted.save(QDir::temp().filePath(QStringLiteral("kestrix-%1-qpainter.png").arg(name)));
    gpu.save(QDir::temp().filePath(QStringLiteral("kestrix-%1-gpu.png").arg(name)));
    return {gpu, painted};
}

TEST(GpuTerminalRendererGuiTest, GpuFrameMatchesTheQPainterFrame) {
    const char* screen =
        "\x1b[41m  \x1b[42;30mok\x1b[0m \x1b[4munder\x1b[0m \x1b[9mstrike\x1b[0m\r\n"
        "\x1b[33m\u250c\u2500\u2500\u2510\u2588\u2593\u2592\u2591\x1b[0m \x1b[1;34mbold\x1b[0m "
        "\U0001F680\r\n"
        "\x1b#6wide row\r\n"
        "\x1b[38;2;200;100;50mtrue colour\x1b[0m\r\n"
        "$ ";
    const auto [gpu, painted] = bothFrames(
        screen, 24, 6, [](TerminalView&) {}, "mixed");
    // The view draws the text area; the scroller strip at the right edge is not compared.
    expectSameCells(gpu, painted, 24, 6, "mixed");
}

// Pixels of two frames of one size that are not near each other.
int pixelsApart(const QImage& a, const QImage& b) {
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            apart += near(a.pixelColor(x, y), b.pixelColor(x, y)) ? 0 : 1;
        }
    }
    return apart;
}

// The per-row mode draws whole-pixel cells from the cell grid, the per-frame mode draws every
// record as a quad: both frames must be the same, pixel for pixel, with a translucent selection
// over coloured cells, glyphs that the grid cannot take (emoji, a double-width row) and glyphs of
// fallback fonts and of a slanted face.
TEST(GpuTerminalRendererGuiTest, TheCellGridDrawsWhatTheQuadsDraw) {
    const std::string_view screen =
        "\x1b[41m  \x1b[42;30mok\x1b[0m \x1b[4munder\x1b[0m \x1b[9mstrike\x1b[0m\r\n"
        "\x1b[33m\u250c\u2500\u2500\u2510\u2588\u2593\u2592\u2591\x1b[0m \x1b[1;34mbold\x1b[0m "
        "\U0001F680 \x1b[44mblue to the edge\x1b[K\r\n"
        "\x1b#6wide row\r\n"
        "\x1b[38;2;200;100;50;48;5;236mtrue colour\x1b[0m\r\n"
        "$ \u2713 \u2717\u2605\u28ff\u280b\u03a9 \x1b[3mitalic\x1b[0m";
    const auto frameIn = [&](GpuBufferingMode mode) {
        auto view = gpuView(24, 6);
        view->gpuBufferingMode = mode;
        view->preserveSelectionDuringStreaming = true;
        view->setSelectedTextBackgroundColor(QColor(10, 200, 90, 128));
        view->feed(screen);
        view->selection().setSelection({3, 0}, {9, 1});
        const QImage frame = gpuFrame(*view);
        return std::pair(frame, gpuViewOf(*view)->renderer()->counters().gridGlyphs);
    };
    const auto [grid, gridGlyphs] = frameIn(GpuBufferingMode::perRowPersistent);
    const auto [quads, quadGridGlyphs] = frameIn(GpuBufferingMode::perFrameAggregated);
    EXPECT_GT(gridGlyphs, 40);
    EXPECT_EQ(quadGridGlyphs, 0);
    ASSERT_EQ(grid.size(), quads.size());
    EXPECT_EQ(pixelsApart(grid, quads), 0);
    grid.save(QDir::temp().filePath(QStringLiteral("kestrix-cell-grid.png")));
    quads.save(QDir::temp().filePath(QStringLiteral("kestrix-cell-grid-quads.png")));
}

// The same at device pixel ratio 2, in a child run of this binary.
TEST(GpuTerminalRendererGuiTest, TheCellGridDrawsWhatTheQuadsDrawAtScaleFactorTwo) {
    testing::expectPassingAtScaleFactor(
        "2", QStringLiteral("GpuTerminalRendererGuiTest.TheCellGridDrawsWhatTheQuadsDraw"),
        "1 test");
}

// More glyphs than one submitted slice of a draw holds: every slice must land where its records
// say.
// The grid keeps the pixels of rows that did not change from frame to frame: after each change
// the frame must show what the per-frame mode, which draws every record anew, shows of the screen.
TEST(GpuTerminalRendererGuiTest, RowsKeptFromEarlierFramesShowTheScreenAsItIsNow) {
    std::string screen = "\x1b[41m  \x1b[0m  \x1b[44;33mblue\x1b[0m \u6f22\u5b57 "
                         "\x1b[4;9mcross\x1b[0m\r\n"
                         "\x1b[42;30mgreen\x1b[0m plain\r\n"
                         "last";
    const auto prepared = [](GpuBufferingMode mode) {
        auto view = gpuView(24, 4);
        view->gpuBufferingMode = mode;
        view->setSelectedTextBackgroundColor(QColor(10, 200, 90, 128));
        return view;
    };
    auto kept = prepared(GpuBufferingMode::perRowPersistent);
    kept->feed(screen);
    gpuFrame(*kept);
    const std::vector<std::pair<const char*, std::string>> changes = {
        {"one row rewritten", "\x1b[2;1H\x1b[45mpink\x1b[0m\x1b[K"},
        {"a wide glyph over a coloured cell", "\x1b[1;3H\x1b[46m\u5b57\x1b[0m"},
        {"the cursor moved", "\x1b[3;3H"},
        {"a row cleared to the default background", "\x1b[1;1H\x1b[2K"},
    };
    for (const auto& [what, change] : changes) {
        screen += change;
        kept->feed(change);
        kept->selection().setSelection({1, 1}, {4, 1});
        const QImage frame = gpuFrame(*kept);
        auto drawnAnew = prepared(GpuBufferingMode::perFrameAggregated);
        drawnAnew->feed(screen);
        drawnAnew->selection().setSelection({1, 1}, {4, 1});
        const QImage expected = gpuFrame(*drawnAnew);
        ASSERT_EQ(frame.size(), expected.size());
        EXPECT_EQ(pixelsApart(frame, expected), 0) << what;
    }
}

TEST(GpuTerminalRendererGuiTest, AScreenOfManyGlyphsMatchesTheQPainterFrame) {
    constexpr int cols = 100;
    constexpr int rows = 45;
    std::string screen;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            screen += static_cast<char>('a' + (row + col) % 26);
        }
        screen += row + 1 < rows ? "\r\n" : "";
    }
    const auto [gpu, painted] = bothFrames(
        screen, cols, rows, [](TerminalView&) {}, "many-glyphs");
    expectSameCells(gpu, painted, cols, rows, "many glyphs");
}

TEST(GpuTerminalRendererGuiTest, SelectionAndDoubleHeightRowsMatchTheQPainterFrame) {
    const auto select = [](TerminalView& view) {
        view.preserveSelectionDuringStreaming = true;
        view.setSelectedTextBackgroundColor(QColor(10, 200, 90));
        view.feed(std::string_view("\x1b[41m    \x1b[0m selected text"));
        view.selection().setSelection({2, 0}, {10, 0});
    };
    const auto [selectedGpu, selectedPainted] = bothFrames("", 20, 3, select, "selection");
    expectSameCells(selectedGpu, selectedPainted, 20, 3, "selection");
    EXPECT_EQ(selectedGpu.pixelColor(5 * 8, 15), QColor(10, 200, 90));

    // The doubled glyphs reach the lower edge of the upper half: there their corners are ink
    // (QPainter draws them at twice the size, the GPU stretches their bitmaps, so edges differ a
    // little); the blue run goes on behind them and after them.
    const auto [tallGpu, tallPainted] = bothFrames(
        "\x1b#3\x1b[44mTall  \x1b[0m\r\n\x1b#4\x1b[44mTall  \x1b[0m\r\nlow", 20, 4,
        [](TerminalView&) {}, "double-height");
    expectSameCells(tallGpu, tallPainted, 20, 4, "double height",
                    [](int col, int row) { return row == 0 && col < 8; });
    EXPECT_TRUE(near(tallGpu.pixelColor(9 * 8, 15), QColor(0x49, 0x2E, 0xE1)));
}

// Opaque backgrounds are drawn without blending; a translucent selection colour must still mix
// with the view's background, in both buffering modes, as it does on the QPainter path.
TEST(GpuTerminalRendererGuiTest, TranslucentSelectionBlendsLikeTheQPainterFrame) {
    using testing::DrawingPath;
    std::map<DrawingPath, std::pair<QColor, QColor>> seen;
    for (const DrawingPath path :
         {DrawingPath::qpainter, DrawingPath::gpuPerRow, DrawingPath::gpuPerFrame}) {
        auto view = testing::viewOn(path, 20, 3);
        view->preserveSelectionDuringStreaming = true;
        view->setSelectedTextBackgroundColor(QColor(255, 0, 0, 128));
        view->feed(std::string_view("\x1b[42m    \x1b[0m      \r\n\x1b[44m  \x1b[0m"));
        view->selection().setSelection({2, 0}, {8, 0});
        const QImage image = testing::feedAndGrabOn(*view, "");
        // A selected cell, and the opaque green cell before the selection.
        seen[path] = {image.pixelColor(3 * 8, 15), image.pixelColor(0, 15)};
        EXPECT_TRUE(near(image.pixelColor(0, 31), QColor(0x49, 0x2E, 0xE1), 2))
            << "the opaque blue run of the next row";
    }
    const auto [selected, green] = seen[DrawingPath::qpainter];
    // Half of the red over the black background.
    EXPECT_TRUE(near(selected, QColor(128, 0, 0), 2)) << selected.name().toStdString();
    for (const DrawingPath path : {DrawingPath::gpuPerRow, DrawingPath::gpuPerFrame}) {
        EXPECT_TRUE(near(seen[path].first, selected, 2))
            << static_cast<int>(path) << " " << seen[path].first.name().toStdString();
        EXPECT_TRUE(near(seen[path].second, green, 2))
            << static_cast<int>(path) << " " << seen[path].second.name().toStdString();
    }
}

TEST(GpuTerminalRendererGuiTest, EveryCursorShapeMatchesTheQPainterCaret) {
    const QColor caret(0, 255, 0);
    for (const char* style : {"1", "2", "3", "4", "5", "6"}) {
        // The painted caret of a blinking shape fades from its first frame on: it is held at full
        // opacity, so a grab that comes late on a loaded machine still sees the whole caret.
        const auto [gpu, painted] = bothFrames(
            "", 6, 2,
            [&](TerminalView& view) {
                view.setCaretColor(caret);
                testing::feedAndGrab(view, std::string("ab\x1b[D\x1b[") + style + " q");
                view.caretView().disableAnimations();
            },
            QStringLiteral("cursor-%1").arg(QLatin1String(style)));
        expectSameCells(gpu, painted, 6, 2, style);
    }
}

TEST(GpuTerminalRendererGuiTest, UnfocusedCursorIsAHollowBoxWithThreePixelEdges) {
    auto view = gpuView(6, 2);
    view->setCaretColor(QColor(0, 255, 0));
    view->setCaretViewTracksFocus(true);
    view->clearFocus();
    const QImage gpu = testing::feedAndGrabOn(*view, "\x1b[2 q\x1b[2C");
    // The cursor cell is columns 16 to 23 of the top row.
    for (const QPoint edge : {QPoint(19, 0), QPoint(19, 2), QPoint(19, 15), QPoint(16, 8),
                              QPoint(18, 8), QPoint(23, 8)}) {
        EXPECT_EQ(gpu.pixelColor(edge), QColor(0, 255, 0)) << edge.x() << "," << edge.y();
    }
    for (const QPoint inside : {QPoint(19, 3), QPoint(19, 12), QPoint(19, 8), QPoint(20, 8)}) {
        EXPECT_EQ(gpu.pixelColor(inside), QColor(0, 0, 0)) << inside.x() << "," << inside.y();
    }
}

// The grid paints the clear colour under its cells and only the margins around it are cleared:
// a new background colour must reach both.
TEST(GpuTerminalRendererGuiTest, ANewBackgroundColourReachesTheCellsAndTheMargins) {
    auto view = gpuView(6, 2);
    const auto cell = view->cellDimension();
    view->QWidget::resize(static_cast<int>(cell.width * 6) + view->scrollerWidth() + 5,
                          static_cast<int>(cell.height * 2) + 7);
    view->feed(std::string_view("ab"));
    gpuFrame(*view);
    const QPoint emptyCell(static_cast<int>(cell.width * 4.5), static_cast<int>(cell.height * 1.5));
    const QPoint rightMargin(static_cast<int>(cell.width * 6) + 2, 4);
    const QPoint bottomMargin(4, static_cast<int>(cell.height * 2) + 3);
    for (const QColor& background : {QColor(20, 40, 90), QColor(200, 180, 30)}) {
        view->setNativeBackgroundColor(background);
        const QImage frame = gpuFrame(*view);
        for (const QPoint point : {emptyCell, rightMargin, bottomMargin}) {
            EXPECT_TRUE(near(frame.pixelColor(point), background))
                << point.x() << "," << point.y() << " "
                << frame.pixelColor(point).name().toStdString();
        }
    }
}

// Rows kept from the frame before the visual bell are drawn again reversed, margins too, and
// back again when it ends.
TEST(GpuTerminalRendererGuiTest, AReversedScreenReachesTheCellsAndTheMargins) {
    auto view = gpuView(6, 2);
    const auto cell = view->cellDimension();
    view->QWidget::resize(static_cast<int>(cell.width * 6) + view->scrollerWidth() + 5,
                          static_cast<int>(cell.height * 2) + 7);
    view->feed(std::string_view("\x1b[41mab\x1b[m"));
    gpuFrame(*view);
    const QPoint redCell(static_cast<int>(cell.width * 0.5), 2);
    const QPoint emptyCell(static_cast<int>(cell.width * 4.5), static_cast<int>(cell.height * 1.5));
    const QPoint rightMargin(static_cast<int>(cell.width * 6) + 2, 4);
    const QPoint bottomMargin(4, static_cast<int>(cell.height * 2) + 3);
    const QColor red(0xC2, 0x36, 0x21);
    for (const auto& [bytes, blank, behindText] :
         {std::tuple{"\x1b[?5h", QColor(255, 255, 255), QColor(255, 255, 255)},
          std::tuple{"\x1b[?5l", QColor(0, 0, 0), red}}) {
        view->feed(std::string_view(bytes));
        const QImage frame = gpuFrame(*view);
        EXPECT_TRUE(near(frame.pixelColor(redCell), behindText))
            << bytes << " " << frame.pixelColor(redCell).name().toStdString();
        for (const QPoint point : {emptyCell, rightMargin, bottomMargin}) {
            EXPECT_TRUE(near(frame.pixelColor(point), blank))
                << bytes << " at " << point.x() << "," << point.y() << " "
                << frame.pixelColor(point).name().toStdString();
        }
    }
}

TEST(GpuTerminalRendererGuiTest, AFrameWithNothingToDrawStillClears) {
    auto view = gpuView(6, 2);
    const QImage red = testing::feedAndGrabOn(*view, "\x1b[41m\x1b[2J");
    EXPECT_TRUE(near(red.pixelColor(20, 20), QColor(0xC2, 0x36, 0x21)));
    // No line left to show: only the clear remains, in the new background colour (the widget's
    // own wipe would use the colour of the frame before).
    const QColor background(20, 40, 90);
    view->setNativeBackgroundColor(background);
    auto& lines = view->getTerminal().buffer().lines();
    const int count = lines.count();
    lines.setCount(0);
    const QImage empty = gpuFrame(*view);
    lines.setCount(count);
    EXPECT_EQ(empty.pixelColor(20, 20), background);
    EXPECT_EQ(gpuViewOf(*view)->renderer()->counters().rowsRebuilt, 0);
}

// A frame that would draw what the framebuffer already holds leaves it alone; whatever shows
// differently draws, rows rebuilt or not, and shows what a frame drawn anew would.
TEST(GpuTerminalRendererGuiTest, AFrameDrawsOnlyWhenSomethingShowsDifferently) {
    auto view = gpuView(6, 3);
    GpuView* gpu = gpuViewOf(*view);
    GpuTerminalRenderer* renderer = gpu->renderer();
    const QImage shown = testing::feedAndGrabOn(*view, "\x1b[2 qab");
    const auto framesDrawn = [&](const std::function<void()>& change) {
        const int before = renderer->counters().framesDrawn;
        change();
        const QImage frame = gpuFrame(*view);
        const int drawn = renderer->counters().framesDrawn - before;
        renderer->forgetPresentedFrame();
        EXPECT_EQ(gpuFrame(*view), frame);
        return drawn;
    };
    EXPECT_EQ(framesDrawn([] {}), 0);
    EXPECT_EQ(gpuFrame(*view), shown);
    // Qt makes a new, empty framebuffer on every resize, even one to the same size.
    EXPECT_EQ(framesDrawn([&] {
                  QResizeEvent resize(gpu->size(), gpu->size());
                  QApplication::sendEvent(gpu, &resize);
              }),
              1);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { view->feed(std::string_view("c")); }},
        {"cursor move", [&] { view->feed(std::string_view("\x1b[2;2H")); }},
        {"cursor hidden", [&] { view->feed(std::string_view("\x1b[?25l")); }},
        {"selection",
         [&] {
             view->selection().setSelection({0, 0}, {1, 0});
         }},
        {"buffering mode", [&] { view->gpuBufferingMode = GpuBufferingMode::perFrameAggregated; }},
        {"no lines", [&] { view->getTerminal().buffer().lines().setCount(0); }},
        // Only the clear colour is left to show it.
        {"background", [&] { view->setNativeBackgroundColor(QColor(20, 40, 90)); }},
    };
    for (const auto& [what, change] : changes) {
        EXPECT_EQ(framesDrawn(change), 1) << what;
    }
    view->getTerminal().buffer().lines().setCount(3);
}

// Ink of one quarter of a cell (top-left, top-right, bottom-left, bottom-right): the sum over its
// pixels of how far each lies from the black background, at any device pixel ratio.
std::array<double, 4> quarterInk(const QImage& image, int col, int row, QSizeF cell) {
    const double ratio = image.devicePixelRatio();
    std::array<double, 4> ink{};
    const int x0 = static_cast<int>(col * cell.width() * ratio);
    const int y0 = static_cast<int>(row * cell.height() * ratio);
    const int w = static_cast<int>(cell.width() * ratio);
    const int h = static_cast<int>(cell.height() * ratio);
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int quarter = (y - y0 < h / 2 ? 0 : 2) + (x - x0 < w / 2 ? 0 : 1);
            ink[quarter] += std::max({c.red(), c.green(), c.blue()}) / 255.0;
        }
    }
    return ink;
}

// The glyphs agents print (spinners, check marks, Braille, emoji, CJK text) come from fallback
// fonts; the GPU draws each in its own cell, in the font and style that shaping found, as QPainter
// does.
TEST(GpuTerminalRendererGuiTest, FallbackGlyphsLandInTheirCellsLikeTheQPainterFrame) {
    const std::string screen = "a \u2713 b | \u28ff x | xx \u2605 yy | \u03a9 \u2717 \u280b\r\n"
                               "\x1b[3mitalic\x1b[0m \U0001F468\u200D\U0001F469\u200D\U0001F467 "
                               "\x1b[32m\u2713\x1b[31m\u2717\x1b[0m \u65e5\u672c\ud55c";
    constexpr int cols = 30;
    constexpr int rows = 2;
    const QString scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? QStringLiteral("@2x") : QString();
    const auto [gpu, painted] = bothFrames(
        screen, cols, rows, [](TerminalView&) {}, QStringLiteral("agent-glyphs") + scale);
    const QSizeF cell(8, 16);
    const QRect family(7 * 8, 16, 2 * 8, 16);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // The emoji's bitmap is scaled by each path in its own way; it is checked below.
            if (family.contains(QPoint(col * 8, row * 16))) {
                continue;
            }
            const auto g = quarterInk(gpu, col, row, cell);
            const auto p = quarterInk(painted, col, row, cell);
            for (int q = 0; q < 4; ++q) {
                // Glyph edges differ a little between the two rasterisers; a glyph drawn
                // elsewhere, missing or upright differs by far more.
                const double tolerance = 0.3 * std::max(g[q], p[q]) + 1.5 * gpu.devicePixelRatio();
                EXPECT_NEAR(g[q], p[q], tolerance)
                    << "cell " << col << "," << row << " quarter " << q;
            }
        }
    }
    // The family emoji is drawn in its own greys and whites, not tinted with the text colour (a
    // grey square).
    const auto brightest = [](const QImage& image, QRect cells) {
        const double ratio = image.devicePixelRatio();
        int most = 0;
        for (int y = int(cells.top() * ratio); y < int((cells.bottom() + 1) * ratio); ++y) {
            for (int x = int(cells.left() * ratio); x < int((cells.right() + 1) * ratio); ++x) {
                most = std::max(most, image.pixelColor(x, y).lightness());
            }
        }
        return most;
    };
    EXPECT_GT(brightest(gpu, family), 200);
    EXPECT_NEAR(brightest(gpu, family), brightest(painted, family), 30);
}

TEST(GpuTerminalRendererGuiTest, FallbackGlyphsLandInTheirCellsAtScaleFactorTwo) {
    testing::expectPassingAtScaleFactor(
        "2", QStringLiteral("GpuTerminalRendererGuiTest.FallbackGlyphsLandInTheirCellsLike*"),
        "1 test");
}

} // namespace
} // namespace kestrix
