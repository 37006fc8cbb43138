/*
 * Tests the OpenGL renderer on real widgets: its pixels, its cache of rows, its glyph atlas, and
 * the switch between it and QPainter. Pixel tests feed escape sequences to a view, grab a frame
 * and sample cells of 8 by 16 pixels. Cache tests call buildDrawData directly and read the
 * renderer's counters. The switching tests put a broken shader source in place to force failures,
 * and expect the view to carry on with QPainter.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/MetalError.h"
#include "Kestrix/view/MetalTerminalRenderer.h"
#include "Kestrix/view/MetalView.h"
#include "Kestrix/view/ShaderLibrary.h"
#include "Kestrix/view/SystemLog.h"
#include "Kestrix/view/TerminalView.h"

#include "GpuFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using testing::gpuFrame;
using testing::gpuView;
using testing::metalViewOf;
using testing::near;
using testing::shownView;

// A shader source without one required function, in place of the built-in one while alive.
class BrokenShaders {
public:
    BrokenShaders() {
        QFile original(ShaderLibrary::defaultSourcePath());
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(original.readAll());
        // Only the marker line that names the function changes; the rest of the source stays as it
        // was.
        text.replace(QStringLiteral("//! terminal_color_fragment"), QStringLiteral("//! other"));
        QFile file(dir_.filePath(QStringLiteral("Shaders.glsl")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        MetalTerminalRenderer::shaderSourcePath() = file.fileName();
    }
    ~BrokenShaders() {
        // The path is shared by all renderers, so it has to go back to the default before other
        // tests create one. This body runs before dir_ is destroyed, so the path never names a
        // deleted file.
        MetalTerminalRenderer::shaderSourcePath() = ShaderLibrary::defaultSourcePath();
    }

private:
    QTemporaryDir dir_;
};

TEST(MetalTerminalRendererGuiTest, RedBackgroundRunOnTheGpu) {
    auto view = gpuView();
    view->feed(std::string_view("\x1b[41m  \x1b[0m"));
    const QImage image = gpuFrame(*view);
    const QColor red(0xC2, 0x36, 0x21);
    for (int col : {0, 1}) {
        // Samples the middle of a cell: column 1 of the top row is pixel (12, 8).
        const QColor pixel = image.pixelColor(8 * col + 4, 8);
        EXPECT_TRUE(near(pixel, red)) << col << " " << pixel.name().toStdString();
    }
    // Column 2 comes after the reset and must be plain black, with no red spilling over from the
    // run.
    EXPECT_EQ(image.pixelColor(8 * 2 + 4, 8), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(8 * 5 + 4, 8 + 16 * 3), QColor(0, 0, 0));
}

// Holds a view of 20 columns by 5 rows whose row cache is already filled, so a test sees only the
// rebuilds it causes itself. The GL context is made current by hand, because the builds run
// outside a paint, and is released in TearDown while the view still exists.
class RowCacheGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = gpuView(20, 5);
        gpuFrame(*view);
        renderer = metalViewOf(*view)->renderer();
        metalViewOf(*view)->makeCurrent();
        build();
    }
    void TearDown() override { metalViewOf(*view)->doneCurrent(); }
    // rowsRebuilt covers the latest build alone, unlike the builds counter, which keeps adding up.
    int build() {
        renderer->buildDrawData(1.0);
        return renderer->counters().rowsRebuilt;
    }

    std::unique_ptr<TerminalView> view;
    MetalTerminalRenderer* renderer = nullptr;
};

TEST_F(RowCacheGuiTest, RebuildsOnlyWhatChanged) {
    EXPECT_EQ(build(), 0);
    // An edited line fails its generation test.
    view->getTerminal().buffer().lines()[2]->generation += 1;
    EXPECT_EQ(build(), 1);
    // A dirty range rebuilds its rows even when their lines look unchanged.
    view->metalDirtyRange = std::pair{1, 3};
    // Both ends of the range count, so 1 to 3 is three rows. The build also clears the range, or
    // the same rows would be rebuilt next time.
    EXPECT_EQ(build(), 3);
    EXPECT_FALSE(view->metalDirtyRange);
    // A range beyond the screen rebuilds nothing.
    view->metalDirtyRange = std::pair{200, 210};
    EXPECT_EQ(build(), 0);
    // The other buffering mode reuses the cached lists, and coming back only remakes buffers.
    view->metalBufferingMode = MetalBufferingMode::perFrameAggregated;
    EXPECT_EQ(build(), 0);
    view->metalBufferingMode = MetalBufferingMode::perRowPersistent;
    EXPECT_EQ(build(), 0);
    // A new Kitty image, even one shown nowhere, voids every row.
    view->feed(std::string_view("\x1b_Ga=t,q=2,f=32,s=1,v=1,i=9;/wAA/w==\x1b\\"));
    // All five rows of the view.
    EXPECT_EQ(build(), 5);
}

TEST_F(RowCacheGuiTest, ScrollingOneLineRebuildsEveryRow) {
    view->feed(std::string_view("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
    build();
    view->scrollUp(1);
    EXPECT_EQ(build(), 5);
}

TEST_F(RowCacheGuiTest, FullAtlasGrowsThenStartsOverWithOneRebuild) {
    GlyphAtlas& atlas = renderer->grayscaleAtlas();
    // Takes strips as wide as the atlas until none fits, so the next new glyph finds no room.
    const auto fill = [&] {
        while (atlas.reserve(atlas.size(), 8)) {
        }
    };
    // Returns how many passes one call to buildDrawData took. A result of 2 means that the atlas
    // ran out of room during the first pass and the rows were built again.
    const auto buildWith = [&](const char* text) {
        view->feed(std::string_view(text));
        const int buildsBefore = renderer->counters().builds;
        build();
        return renderer->counters().builds - buildsBefore;
    };
    fill();
    EXPECT_EQ(buildWith("x"), 2);
    EXPECT_EQ(atlas.size(), 2048);
    // Growing made the room, so the atlas was not emptied.
    EXPECT_FALSE(atlas.didReset());
    fill();
    EXPECT_EQ(buildWith("y"), 2);
    // At this size the atlas does not grow again, so it has to start over to take the new glyph.
    EXPECT_EQ(atlas.size(), 2048);
    // The next frame needs no retry.
    EXPECT_EQ(buildWith("z"), 1);
}

TEST(MetalSwitchGuiTest, SwitchingOnAndOff) {
    auto view = gpuView();
    QWidget* first = view->metalView();
    view->setUseMetal(true);
    // Switching on twice keeps the same widget.
    EXPECT_EQ(view->metalView(), first);
    // The separate caret widget is hidden while the GPU renderer is in use and comes back with
    // QPainter.
    EXPECT_TRUE(view->caretView().isHidden());
    view->setUseMetal(false);
    EXPECT_FALSE(view->isUsingMetalRenderer());
    EXPECT_EQ(view->metalView(), nullptr);
    EXPECT_FALSE(view->caretView().isHidden());
}

TEST(MetalSwitchGuiTest, ShaderMissingAFunctionKeepsQPainter) {
    auto view = shownView();
    const BrokenShaders broken;
    EXPECT_THROW(view->setUseMetal(true), MetalError);
    // The failed switch leaves neither the flag set nor a half-made widget behind.
    EXPECT_FALSE(view->isUsingMetalRenderer());
    EXPECT_EQ(view->metalView(), nullptr);
}

TEST(MetalSwitchGuiTest, MovingToAnotherWindowRebindsOrFallsBackOnce) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    QWidget second;
    QWidget third;
    auto view = gpuView();
    gpuFrame(*view);
    QWidget* first = view->metalView();

    view->setParent(&second);
    second.show();
    // Qt hides a widget when its parent changes, so it must be shown again after each move.
    view->show();
    // The new GPU widget is not there at once, so the test keeps running events until it replaces
    // the old one.
    QTRY_VERIFY(view->metalView() != first);
    EXPECT_TRUE(view->isUsingMetalRenderer());
    gpuFrame(*view);

    {
        // The broken source must last until the fallback has happened, which is why the wait sits
        // inside this block.
        const BrokenShaders broken;
        view->setParent(&third);
        third.show();
        view->show();
        QTRY_VERIFY(!view->isUsingMetalRenderer());
    }
    // One line in all: the first move, which succeeded, logged nothing.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("Kestrix: OpenGL renderer rebind failed; falling back to QPainter: "
                       "OpenGL library missing required function: terminal_text_vertex")));
    EXPECT_EQ(view->metalView(), nullptr);
    EXPECT_FALSE(view->caretView().isHidden());

    // Later moves leave the GPU alone.
    view->setParent(&second);
    view->show();
    // Gives any pending rebind time to run before checking that none took place.
    QTest::qWait(50);
    EXPECT_EQ(logged.size(), 1);
    EXPECT_FALSE(view->isUsingMetalRenderer());
    // The unique_ptr owns the view; taking it out of its parent leaves it a single owner.
    view->setParent(nullptr);
    SystemLog::setSink({});
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

// Mean colour of one 8 × 16 cell of an image at scale 1.
QColor cellMean(const QImage& image, int col, int row) {
    long r = 0;
    long g = 0;
    long b = 0;
    for (int y = row * 16; y < row * 16 + 16; ++y) {
        for (int x = col * 8; x < col * 8 + 8; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    }
    // 128 is the 8 × 16 pixels of the cell; the division rounds down.
    return QColor(static_cast<int>(r / 128), static_cast<int>(g / 128), static_cast<int>(b / 128));
}

// Draws the same screen twice with one view, first with QPainter and then on the GPU, and compares
// the two cell by cell. The text mixes coloured runs, underline, strikethrough, box and block
// characters, bold, an emoji, a double-width line and true colour.
TEST(MetalTerminalRendererGuiTest, GpuFrameMatchesTheQPainterFrame) {
    const char* screen =
        "\x1b[41m  \x1b[42;30mok\x1b[0m \x1b[4munder\x1b[0m \x1b[9mstrike\x1b[0m\r\n"
        "\x1b[33m\u250c\u2500\u2500\u2510\u2588\u2593\u2592\u2591\x1b[0m \x1b[1;34mbold\x1b[0m "
        "\U0001F680\r\n"
        "\x1b#6wide row\r\n"
        "\x1b[38;2;200;100;50mtrue colour\x1b[0m\r\n"
        "$ ";
    auto view = shownView(24, 6);
    view->setCaretViewTracksFocus(false);
    const QImage painted = testing::feedAndGrab(*view, screen);
    view->setUseMetal(true);
    const QImage gpu = gpuFrame(*view);
    // Both frames are saved before any comparison, so they can be looked at after a failure. The
    // names are fixed, so each run overwrites the last.
    painted.save(QDir::temp().filePath(QStringLiteral("kestrix-qpainter.png")));
    gpu.save(QDir::temp().filePath(QStringLiteral("kestrix-gpu.png")));

    // The view draws the text area; the scroller strip at the right edge is not compared.
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 24; ++col) {
            // The bottom left pixel stands for the cell's background; for column 1, row 2 it is
            // (8, 47). It has to match within 2, while the cell's mean may differ by 24, as the
            // two renderers do not smooth glyph edges alike.
            const QColor corner = painted.pixelColor(col * 8, row * 16 + 15);
            EXPECT_TRUE(near(gpu.pixelColor(col * 8, row * 16 + 15), corner, 2))
                << "background " << col << "," << row;
            EXPECT_TRUE(near(cellMean(gpu, col, row), cellMean(painted, col, row), 24))
                << "ink " << col << "," << row << " gpu "
                << cellMean(gpu, col, row).name().toStdString() << " painted "
                << cellMean(painted, col, row).name().toStdString();
        }
    }
}

} // namespace
} // namespace kestrix
