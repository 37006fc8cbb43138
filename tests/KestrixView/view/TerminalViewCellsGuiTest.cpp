// What the cells of a row show, the same on the QPainter path and on the GPU.

#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/ColorConversions.h"
#include "Kestrix/view/TerminalView.h"

#include "GpuFixture.h"

#include <QDir>
#include <QScrollBar>

#include <cmath>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using testing::DrawingPath;

constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

// Pixels of the cells [fromCol, toCol) of a row that differ from the black background.
int inkIn(const QImage& image, int row, int fromCol, int toCol) {
    const double ratio = image.devicePixelRatio();
    int ink = 0;
    for (int y = static_cast<int>(row * cellHeight * ratio);
         y < static_cast<int>((row + 1) * cellHeight * ratio); ++y) {
        for (int x = static_cast<int>(fromCol * cellWidth * ratio);
             x < static_cast<int>(toCol * cellWidth * ratio); ++x) {
            ink += image.pixelColor(x, y) != QColor(0, 0, 0) ? 1 : 0;
        }
    }
    return ink;
}

class CellsOnEveryPath : public ::testing::TestWithParam<DrawingPath> {
protected:
    std::unique_ptr<TerminalView> view(int cols = 20, int rows = 3) {
        auto shown = testing::viewOn(GetParam(), cols, rows);
        shown->setCaretViewTracksFocus(false);
        // The cursor stays out of the compared cells.
        shown->feed(std::string_view("\x1b[?25l"));
        return shown;
    }
};

TEST_P(CellsOnEveryPath, ConcealedTextKeepsItsBackgroundButNoGlyphs) {
    auto shown = view();
    const QImage image =
        testing::feedAndGrabOn(*shown, "\x1b[8mHIDE\x1b[0m \x1b[8;41mXY\x1b[0m show");
    EXPECT_EQ(inkIn(image, 0, 0, 4), 0);
    // The concealed red cells are plain red.
    const QColor red = image.pixelColor(5 * cellWidth + 1, 2);
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 5 * cellWidth; x < 7 * cellWidth; ++x) {
            ASSERT_EQ(image.pixelColor(x, y), red) << x << "," << y;
        }
    }
    EXPECT_GT(inkIn(image, 0, 8, 12), 0);
}

// Overlined cells carry a line along their top edge and nothing else; the line ends with SGR 55.
TEST_P(CellsOnEveryPath, OverlineRunsAlongTheTopOfItsCells) {
    auto shown = view();
    const QImage image = testing::feedAndGrabOn(*shown, "\x1b[53m   \x1b[55m   ");
    const int topRows = static_cast<int>(std::ceil(2 * image.devicePixelRatio()));
    int top = 0;
    for (int y = 0; y < topRows; ++y) {
        for (int x = 0; x < static_cast<int>(3 * cellWidth * image.devicePixelRatio()); ++x) {
            top += image.pixelColor(x, y) != QColor(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GE(top, static_cast<int>(3 * cellWidth * image.devicePixelRatio()) - 1);
    EXPECT_EQ(inkIn(image, 0, 0, 3), top) << "ink below the top edge";
    EXPECT_EQ(inkIn(image, 0, 3, 20), 0);
}

// A ZWJ sequence that the engine gives two cells is drawn inside them, whatever glyphs the fonts
// make of it, and the next character stays visible.
TEST_P(CellsOnEveryPath, AClusterStaysInsideItsCells) {
    auto withCluster = view();
    const QImage cluster =
        testing::feedAndGrabOn(*withCluster, "B\U0001F3F3\uFE0F\u200D\U0001F308C");
    ASSERT_EQ(withCluster->terminal().buffer().x(), 4);
    auto withSpaces = view();
    const QImage spaces = testing::feedAndGrabOn(*withSpaces, "B  C");

    EXPECT_GT(inkIn(cluster, 0, 1, 3), 0);
    EXPECT_EQ(inkIn(cluster, 0, 4, 20), 0) << "ink beyond the C";
    // The C is drawn as it is without the cluster before it.
    const double ratio = cluster.devicePixelRatio();
    for (int y = 0; y < static_cast<int>(cellHeight * ratio); ++y) {
        for (int x = static_cast<int>(3 * cellWidth * ratio);
             x < static_cast<int>(4 * cellWidth * ratio); ++x) {
            ASSERT_TRUE(testing::near(cluster.pixelColor(x, y), spaces.pixelColor(x, y), 8))
                << x << "," << y;
        }
    }
}

// The default grey text on the default selection colour is about 1.1:1; selected cells take a
// foreground that keeps 4.5:1.
TEST_P(CellsOnEveryPath, SelectedCellsStayReadable) {
    auto shown = view();
    shown->preserveSelectionDuringStreaming = true;
    const QColor selection = shown->selectedTextBackgroundColor();
    // Full blocks show the foreground over their whole cell.
    shown->feed(std::string_view("\u2588\u2588\u2588 \x1b[38;2;255;255;0m\u2588\x1b[0m"));
    shown->selection().setSelection({0, 0}, {5, 0});
    const QImage image = testing::feedAndGrabOn(*shown, "");
    const QColor text = image.pixelColor(cellWidth / 2, cellHeight / 2);
    EXPECT_GE(ColorConversions::contrastRatio(text, selection), 4.5)
        << text.name().toStdString() << " on " << selection.name().toStdString();
    EXPECT_TRUE(
        testing::near(image.pixelColor(3 * cellWidth + cellWidth / 2, cellHeight / 2), selection));
    // A foreground that is readable already stays.
    if (ColorConversions::contrastRatio(QColor(255, 255, 0), selection) >= 4.5) {
        EXPECT_EQ(image.pixelColor(4 * cellWidth + cellWidth / 2, cellHeight / 2),
                  QColor(255, 255, 0));
    }
}

// An agent's white bullet on the light theme is drawn dark enough to read; a green one that reads
// already keeps its colour, and a white block keeps the colour it was written in.
TEST_P(CellsOnEveryPath, TextKeepsAMinimumContrastOnItsBackground) {
    auto shown = view();
    const QColor light(0xFA, 0xFA, 0xFA);
    shown->setNativeBackgroundColor(light);
    shown->setNativeForegroundColor(QColor(0x1A, 0x1A, 0x1A));
    const QColor green(37, 188, 36);
    const QImage image = testing::feedAndGrabOn(
        *shown, "\x1b[38;2;255;255;255m\u25CF\u2588\x1b[38;2;37;188;36m\u25CF\x1b[0m");
    const auto centre = [&](int col) {
        const QPointF at(col * cellWidth + cellWidth / 2.0, cellHeight / 2.0);
        return image.pixelColor((at * image.devicePixelRatio()).toPoint());
    };
    EXPECT_GE(ColorConversions::contrastRatio(centre(0), light),
              ColorConversions::minimumTextContrast - 0.05)
        << centre(0).name().toStdString();
    EXPECT_EQ(centre(1), QColor(Qt::white));
    EXPECT_EQ(centre(2), green);
}

// Pixels of the cells [fromCol, toCol) of a row in a strong colour: a colour emoji's.
int colouredIn(const QImage& image, int row, int fromCol, int toCol) {
    const double ratio = image.devicePixelRatio();
    int coloured = 0;
    for (int y = static_cast<int>(row * cellHeight * ratio);
         y < static_cast<int>((row + 1) * cellHeight * ratio); ++y) {
        for (int x = static_cast<int>(fromCol * cellWidth * ratio);
             x < static_cast<int>(toCol * cellWidth * ratio); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            coloured += pixel.hsvSaturation() > 120 && pixel.value() > 80 ? 1 : 0;
        }
    }
    return coloured;
}

// A coding agent's screen on the dark and the light theme: "⏺" and "⏸" in the agent's white are
// drawn as text (no colour in their cells), "⏵⏵" is drawn, a rocket stays a colour picture. The
// frames are kept in the temporary folder for a look.
TEST_P(CellsOnEveryPath, AnAgentsSymbolsAreDrawnAsTextOnEitherTheme) {
    const std::string screen =
        "\x1b[38;2;255;255;255m\u25CF \u23FA \u23F8 \x1b[38;2;175;135;255m\u23F5\u23F5 "
        "\x1b[0m\U0001F680\r\n"
        "\x1b[38;2;255;255;255m\u23FA\x1b[0m Bash(ctest --output-on-failure)\r\n"
        "  \u23BF  100% tests passed, 0 tests failed\r\n"
        "\x1b[38;2;255;255;255m\u25CF\x1b[0m All tests pass.\r\n"
        "\x1b[38;2;175;135;255m\u23F5\u23F5 accept edits on\x1b[38;2;153;153;153m (shift+tab "
        "to cycle)\x1b[0m  \u23F8 plan mode on";
    for (const auto& [name, background, foreground] :
         {std::tuple{"dark", QColor(Qt::black), QColor(0xED, 0xED, 0xED)},
          {"light", QColor(0xFA, 0xFA, 0xFA), QColor(0x1A, 0x1A, 0x1A)}}) {
        auto shown = view(60, 6);
        shown->setNativeBackgroundColor(background);
        shown->setNativeForegroundColor(foreground);
        const QImage image = testing::feedAndGrabOn(*shown, screen);
        image.save(QDir::temp().filePath(
            QStringLiteral("kestrix-agent-symbols-%1-%2.png")
                .arg(QLatin1String(name),
                     QString::fromStdString(testing::pathName({GetParam(), 0})))));
        const auto inked = [&](int col) {
            const double ratio = image.devicePixelRatio();
            int ink = 0;
            for (int y = 0; y < static_cast<int>(cellHeight * ratio); ++y) {
                for (int x = static_cast<int>(col * cellWidth * ratio);
                     x < static_cast<int>((col + 1) * cellWidth * ratio); ++x) {
                    ink += image.pixelColor(x, y) != background ? 1 : 0;
                }
            }
            return ink;
        };
        for (const int col : {0, 2, 4, 6, 7}) {
            EXPECT_GT(inked(col), 0) << name << " column " << col;
        }
        EXPECT_EQ(colouredIn(image, 0, 2, 5), 0) << name << ": \u23FA or \u23F8 in colour";
        EXPECT_GT(colouredIn(image, 0, 9, 11), 20) << name << ": the rocket without colour";
    }
}

QImage cellOf(const QImage& image, int col, int row) {
    const double ratio = image.devicePixelRatio();
    return image.copy(static_cast<int>(col * cellWidth * ratio),
                      static_cast<int>(row * cellHeight * ratio),
                      static_cast<int>(cellWidth * ratio), static_cast<int>(cellHeight * ratio));
}

// Every line, block, scan-line and Braille character draws a glyph of its own, never the box of a
// character no font has (U+E000 here) nor nothing (but the blank Braille pattern U+2800). The row
// above them is a coding agent's tool result, for a look at the saved frame.
TEST_P(CellsOnEveryPath, LineBlockAndBrailleCharactersAreNeverTheMissingGlyph) {
    std::vector<char32_t> codePoints = {0x23BA, 0x23BB, 0x23BC, 0x23BD, 0x23BF};
    for (const auto& [first, last] :
         {std::pair<char32_t, char32_t>{0x2500, 0x259F}, {0x2800, 0x28FF}}) {
        for (char32_t c = first; c <= last; ++c) {
            codePoints.push_back(c);
        }
    }
    constexpr int cols = 64;
    constexpr int firstRow = 2;
    const int rows = firstRow + static_cast<int>(codePoints.size() + cols - 1) / cols;
    std::u32string screen = U"\uE000\r\n  \u23BF  made";
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (i % cols == 0) {
            screen += U"\r\n";
        }
        screen += codePoints[i];
    }
    auto shown = view(cols, rows);
    const QString text = QString::fromStdU32String(screen);
    const QImage image = testing::feedAndGrabOn(*shown, text.toStdString());
    image.save(QDir::temp().filePath(
        QStringLiteral("kestrix-line-glyphs-%1.png")
            .arg(QString::fromStdString(testing::pathName({GetParam(), 0})))));

    const QImage missing = cellOf(image, 0, 0);
    ASSERT_GT(inkIn(image, 0, 0, 1), 0) << "the missing glyph's box";
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const int col = static_cast<int>(i % cols);
        const int row = firstRow + static_cast<int>(i / cols);
        const auto where = QString::number(codePoints[i], 16).toStdString();
        EXPECT_NE(cellOf(image, col, row), missing) << "U+" << where;
        if (codePoints[i] != 0x2800) {
            EXPECT_GT(inkIn(image, row, col, col + 1), 0) << "U+" << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CellsOnEveryPath,
                         ::testing::Values(DrawingPath::qpainter, DrawingPath::gpuPerRow,
                                           DrawingPath::gpuPerFrame),
                         testing::pathName);

// Output that clears the selection takes its highlight away in the same frame, also on rows the
// output did not touch.
TEST(CellsOnTheGpu, OutputThatClearsTheSelectionTakesItsHighlight) {
    auto shown = testing::gpuView(20, 5);
    const QColor selection(10, 200, 90);
    shown->setSelectedTextBackgroundColor(selection);
    shown->feed(std::string_view("alpha beta\r\n\r\n\r\n"));
    shown->selection().setSelection({0, 0}, {9, 0});
    EXPECT_EQ(testing::gpuFrame(*shown).pixelColor(2 * cellWidth, cellHeight - 1), selection);

    shown->feed(std::string_view("zz"));
    ASSERT_FALSE(shown->selection().active());
    EXPECT_EQ(testing::gpuFrame(*shown).pixelColor(2 * cellWidth, cellHeight - 1), QColor(0, 0, 0));
}

TEST(ScrollerKnob, CoversTheTrackUntilThereIsSomethingToScroll) {
    auto shown = testing::shownView(20, 5);
    const QScrollBar& scroller = shown->scroller();
    const auto knob = [&] {
        return double(scroller.pageStep()) /
               (scroller.maximum() - scroller.minimum() + scroller.pageStep());
    };
    EXPECT_DOUBLE_EQ(knob(), 1.0);
    for (int i = 0; i < 15; ++i) {
        shown->feed(std::string_view("line\r\n"));
    }
    // Five rows of sixteen lines.
    EXPECT_NEAR(knob(), 5.0 / 16, 0.01);
}

} // namespace
} // namespace kestrix
