#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/CellGlyphCache.h"
#include "Kestrix/view/PresentationFonts.h"
#include "Kestrix/view/TerminalView.h"

#include "ViewFixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

// Text in a script the terminal's font lacks is drawn from a font that has it: each wide character
// is inked across both of its cells, where the font's missing-glyph box fills part of one.
TEST(TerminalViewDrawingTest, ChineseJapaneseAndKoreanTextIsDrawnFromAFallbackFont) {
    auto view = shownView();
    const QImage image = feedAndGrab(*view, "\x1b[37m\u65e5\u672c\ud55c\x1b[0m");
    const double ratio = image.devicePixelRatio();
    const auto litIn = [&](double left, double right) {
        int lit = 0;
        for (int y = 0; y < static_cast<int>(ch * ratio); ++y) {
            for (int x = static_cast<int>(left * ratio); x < static_cast<int>(right * ratio); ++x) {
                lit += image.pixelColor(x, y).lightness() > 96 ? 1 : 0;
            }
        }
        return lit;
    };
    for (int character = 0; character < 3; ++character) {
        const double left = 2 * cw * character;
        EXPECT_GT(litIn(left, left + 2 * cw), static_cast<int>(2 * cw * ch * ratio * ratio / 10))
            << "character " << character;
        EXPECT_GT(litIn(left + cw + 1, left + 2 * cw), 0) << "character " << character;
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

// A paint of a few cells lays out only the cells near them, and draws them as a whole paint does:
// beside a wide character, an emoji, a combining cluster and colours that change every cell.
TEST(TerminalViewDrawingTest, APaintOfAFewCellsLaysOutOnlyTheCellsNearThem) {
    auto view = shownView();
    std::string colours = "\x1b[?25l";
    for (int col = 0; col < 20; ++col) {
        colours += "\x1b[" + std::to_string(31 + col % 7) + "m" + static_cast<char>('a' + col);
    }
    view->feed(colours +
               "\x1b[0m\r\nab\xe6\x97\xa5wide\r\n\xf0\x9f\x98\x80 e\xcc\x81ok\x1b[4m|\x1b[0m");
    const auto paint = [&](const QRegion& region) {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setClipRegion(region);
        view->drawTerminalContents(region, painter, view->getTerminal().buffer().yDisp());
        return image;
    };
    const QImage whole = paint(QRect(QPoint(), view->size()));
    struct Case {
        int col;
        int row;
        const char* what;
    };
    for (const Case c :
         {Case{10, 0, "colours"}, Case{3, 1, "the wide character's second half"},
          Case{4, 1, "after the wide character"}, Case{1, 2, "the emoji's second half"},
          Case{4, 2, "after the cluster"}, Case{6, 2, "the underlined cell"}}) {
        const QRect cell(static_cast<int>(cw * c.col), static_cast<int>(ch * c.row),
                         static_cast<int>(cw), static_cast<int>(ch));
        EXPECT_EQ(paint(cell).copy(cell), whole.copy(cell)) << c.what;
    }
    // Two cells far apart on the row with a run in every cell: the cells between them are left
    // out, as many as a whole row's half.
    const QRect left(static_cast<int>(cw * 2), 0, static_cast<int>(cw), static_cast<int>(ch));
    const QRect right(static_cast<int>(cw * 17), 0, static_cast<int>(cw), static_cast<int>(ch));
    const size_t before = view->attributeCacheHits() + view->attributeCacheMisses();
    const QImage both = paint(QRegion(left) + right);
    EXPECT_LE(view->attributeCacheHits() + view->attributeCacheMisses() - before, 12U);
    EXPECT_EQ(both.copy(left), whole.copy(left));
    EXPECT_EQ(both.copy(right), whole.copy(right));
    // A paint right of the last column alone, past the glyphs' margin (the scroller's strip in a
    // small font), fills the view's edge.
    QFont small = testing::pinnedFont();
    small.setPixelSize(6);
    view->setFont(small);
    view->QWidget::resize(view->width() + 1, view->height());
    QApplication::processEvents();
    ASSERT_GT(view->width() - 4, view->cellDimension().width * (view->getTerminal().cols() + 2));
    const QRect edge(view->width() - 4, 0, 4, static_cast<int>(view->cellDimension().height));
    EXPECT_EQ(paint(edge).pixelColor(edge.center()), view->nativeBackgroundColor());
}

// The regions the view was asked to paint, from its paint events.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget& widget) { widget.installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The window's pixels of the first cells, and what a whole repaint draws there.
std::pair<QImage, QImage> shownAndWhole(QWidget& view, int cols, int rows) {
    const double ratio = view.devicePixelRatioF();
    const QRect cells(0, 0, static_cast<int>(cw * cols * ratio),
                      static_cast<int>(ch * rows * ratio));
    const QImage shown = view.screen()
                             ->grabWindow(view.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(cells);
    return {shown, view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(cells)};
}

// Output that changes a few cells repaints those cells, not their rows: the window then shows
// what a whole repaint draws, though the cells between the changes were left alone. The letter
// over the first half of a wide character takes its second half away too.
TEST(TerminalViewDrawingTest, SmallChangesRepaintTheirCellsAndNoOthers) {
    auto view = shownView();
    view->feed(std::string_view("\x1b[?25l\x1b[44mwide \xe6\x97\xa5\x1b[0m text\r\n"
                                "\x1b[1mbold\x1b[0m row"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->pendingDisplay(); }, 10000));
    QApplication::processEvents();
    const PaintedRegion painted(*view);
    view->feed(std::string_view("x\x1b[8Cy\x1b[2;3Hz\x1b[A\x1b[6Gq"));
    // The frame's paint comes with the window's next update request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }, 10000));
    // The region before the whole repaint that grab() makes.
    const QRegion repainted = painted.region;
    const auto [shown, whole] = shownAndWhole(*view, 20, 5);
    EXPECT_EQ(shown, whole);
    EXPECT_TRUE(repainted.contains(QPoint(cw * 17 + cw / 2, ch + ch / 2)));
    EXPECT_TRUE(repainted.contains(QPoint(cw * 6 + cw / 2, ch / 2)));
    for (const auto& [col, row] : {std::pair{12, 1}, {0, 0}, {15, 0}, {3, 2}}) {
        EXPECT_FALSE(repainted.contains(QPoint(cw * col + cw / 2, ch * row + ch / 2)))
            << col << "," << row;
    }
}

// An agent's frame: every row erased and written again, the input box on the second.
std::string agentFrame(const std::string& box) {
    return "\x1b[?25l\x1b[H\x1b[2K\x1b[1mheading\x1b[0m\r\n\x1b[2K" + box +
           "\r\n\x1b[2K\x1b[44mstatus\x1b[0m\x1b[J";
}

// An agent draws its whole screen again for each key: the rows drawn as they were keep their
// pixels, and the window still shows what a whole repaint draws. A change of how cells look
// repaints every row, though their cells stay the same; so does a row that a paint of its own
// showed otherwise in between.
TEST(TerminalViewDrawingTest, RowsDrawnAgainAsTheyWereKeepTheirPixels) {
    struct Case {
        const char* name;
        std::string before;
        // Fed and painted at once, before the frame's own paint.
        std::string paintedBetween;
        std::string after;
        std::vector<int> repainted;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"a key into the box", agentFrame("> a"), "", agentFrame("> ab"), {1}, {0, 2}},
        {"the same text in another colour",
         agentFrame("> a"),
         "",
         agentFrame("\x1b[32m> a\x1b[0m"),
         {1},
         {0, 2}},
        {"reverse video", agentFrame("> a"), "", "\x1b[?5h" + agentFrame("> a"), {0, 1, 2}, {}},
        {"a row painted otherwise",
         agentFrame("> a"),
         agentFrame("> b"),
         agentFrame("> a"),
         {1},
         {0, 2}},
    };
    for (const Case& c : cases) {
        auto view = shownView();
        view->feed(c.before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->pendingDisplay(); }, 10000));
        QApplication::processEvents();
        if (!c.paintedBetween.empty()) {
            view->feed(c.paintedBetween);
            view->repaint();
        }
        const PaintedRegion painted(*view);
        view->feed(c.after);
        // The frame's paint comes with the window's next update request.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }, 10000)) << c.name;
        const QRegion repainted = painted.region;
        for (int row : c.repainted) {
            EXPECT_TRUE(repainted.contains(QPoint(cw * 2 + cw / 2, ch * row + ch / 2)))
                << c.name << " row " << row;
        }
        for (int row : c.kept) {
            EXPECT_FALSE(repainted.contains(QPoint(cw * 2 + cw / 2, ch * row + ch / 2)))
                << c.name << " row " << row;
        }
        const auto [shown, whole] = shownAndWhole(*view, 20, 3);
        EXPECT_EQ(shown, whole) << c.name;
    }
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

// The visual bell (DECSCNM set, then reset) shows every cell and the margins reversed while it
// lasts, and then the colours of the cells as they were written, before and during it.
TEST(TerminalViewDrawingTest, ReverseScreenShowsEveryCellAndTheMarginsReversedWhileSet) {
    auto view = shownView(6, 2);
    view->QWidget::resize(static_cast<int>(cw * 6) + view->scrollerWidth() + 5,
                          static_cast<int>(ch * 2) + 7);
    const QColor brightRed(252, 57, 31);
    const QColor black(0, 0, 0);
    // Reversed, every cell looks as if written with its inverse flag flipped.
    const QImage inverse = feedAndGrab(*shownView(6, 2), "\x1b[1;31;7m\u2588\x1b[m\x1b[7m ");
    const QColor reversedText = cellCentre(inverse, 0, 0);
    const QColor reversedBlank = cellCentre(inverse, 1, 0);
    EXPECT_FALSE(near(reversedText, brightRed));
    EXPECT_FALSE(near(reversedBlank, black));
    struct Step {
        const char* bytes;
        QColor blocks[2];
        QColor blank;
    };
    const Step steps[] = {
        {"\x1b[1;31m\u2588", {brightRed, black}, black},
        {"\x1b[?5h\u2588", {reversedText, reversedText}, reversedBlank},
        {"\x1b[?5l", {brightRed, brightRed}, black},
    };
    for (const Step& step : steps) {
        const QImage image = feedAndGrab(*view, step.bytes);
        for (int col : {0, 1}) {
            EXPECT_TRUE(near(cellCentre(image, col, 0), step.blocks[col]))
                << step.bytes << " column " << col << " "
                << cellCentre(image, col, 0).name().toStdString();
        }
        for (const QPointF point :
             {QPointF(cw * 4.5, ch * 1.5), QPointF(cw * 6 + 2, 4), QPointF(4, ch * 2 + 3)}) {
            EXPECT_TRUE(near(pixelAt(image, point.x(), point.y()), step.blank))
                << step.bytes << " at " << point.x() << "," << point.y() << " "
                << pixelAt(image, point.x(), point.y()).name().toStdString();
        }
    }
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

// A rule that changes colour along its cells keeps each cell's own colour.
TEST(TerminalViewDrawingTest, ARuleInTwoColoursKeepsEachCellsColour) {
    auto view = shownView();
    const QImage image =
        feedAndGrab(*view, "\x1b[38;2;250;0;0m\u2500\u2500\x1b[38;2;0;250;0m\u2500\u2500\x1b[0m");
    const double ratio = image.devicePixelRatio();
    const auto lineColour = [&](int col) {
        const int x = static_cast<int>((col + 0.5) * cw * ratio);
        for (int y = 0; y < static_cast<int>(ch * ratio); ++y) {
            if (image.pixelColor(x, y) != QColor(0, 0, 0)) {
                return image.pixelColor(x, y);
            }
        }
        return QColor(0, 0, 0);
    };
    for (int col : {0, 1}) {
        EXPECT_EQ(lineColour(col), QColor(250, 0, 0)) << col;
    }
    for (int col : {2, 3}) {
        EXPECT_EQ(lineColour(col), QColor(0, 250, 0)) << col;
    }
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

// The window shows the caret where the cursor is and nowhere else: moved, typed over, hidden and
// shown again, the cells it left are drawn again without it.
TEST(TerminalViewDrawingTest, TheCaretLeavesNoTraceInTheWindow) {
    auto view = shownView();
    const QColor caret(0, 255, 0);
    view->setCaretColor(caret);
    view->setCaretViewTracksFocus(false);
    view->feed(std::string_view("\x1b[2 qab"));
    const double ratio = view->devicePixelRatioF();
    const QRect cells(0, 0, static_cast<int>(cw * 20 * ratio), static_cast<int>(ch * 5 * ratio));
    const auto window = [&] {
        return view->screen()
            ->grabWindow(view->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(cells);
    };
    struct Step {
        const char* bytes;
        std::optional<std::pair<int, int>> caretCell;
    };
    for (const Step& step :
         {Step{"", std::pair{2, 0}}, Step{"\x1b[2D", std::pair{0, 0}}, Step{"xy", std::pair{2, 0}},
          Step{"\x1b[?25l", std::nullopt}, Step{"\x1b[?25h\x1b[3;5H", std::pair{4, 2}}}) {
        const QImage whole = feedAndGrab(*view, step.bytes).copy(cells);
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = window()) == whole; }, 5000))
            << "after " << ::testing::PrintToString(std::string(step.bytes));
        int caretPixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                caretPixels += shown.pixelColor(x, y) == caret;
            }
        }
        if (!step.caretCell) {
            EXPECT_EQ(caretPixels, 0);
            continue;
        }
        const auto [col, row] = *step.caretCell;
        // The block's corner, clear of the character drawn over it.
        EXPECT_EQ(pixelAt(shown, cw * col + 1, ch * row + 1), caret) << col << "," << row;
        EXPECT_GT(caretPixels, 0);
    }
}

// A block caret draws its cell's character as Qt draws it, from the glyphs the rows are drawn
// with: it shapes the character once, not on every paint.
TEST(TerminalViewDrawingTest, BlockCaretDrawsItsCharacterShapedOnce) {
    // Never shown and in a size no other test draws, so no row has shaped its characters.
    QFont font = testing::pinnedFont();
    font.setPixelSize(11);
    TerminalView view(font);
    view.getTerminal().logSink = [](std::string_view) {};
    const QColor caret(0, 255, 0);
    view.setCaretColor(caret);
    view.setCaretViewTracksFocus(false);
    view.feed(std::string_view("\x1b[2 qW\x1b[D"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 10000));
    const CaretView& caretView = view.caretView();
    ASSERT_EQ(caretView.text(), u"W");
    const QRect frame = caretView.geometry();
    const auto blank = [&] {
        QImage image(frame.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    };
    const auto drawCaret = [&] {
        QImage image = blank();
        QPainter painter(&image);
        painter.translate(-frame.topLeft());
        caretView.paint(painter);
        return image;
    };
    const QImage drawn = drawCaret();
    QImage expected = blank();
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), caret);
        painter.setFont(view.fontSet().normal);
        painter.setPen(view.nativeForegroundColor());
        const QFontMetricsF metrics(view.fontSet().normal, &view);
        painter.drawText(
            QPointF(0, frame.height() - std::ceil(metrics.descent() + metrics.leading())),
            QStringLiteral("W"));
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), caret);
    CellGlyphCache::FontGlyphs& glyphs =
        CellGlyphCache::shared().forFont(QFont(view.fontSet().normal, &view), view.logicalDpiY());
    EXPECT_EQ(glyphs.shapingCount(), 1);
    drawCaret();
    EXPECT_EQ(glyphs.shapingCount(), 1);
}

// Once a view has painted, the characters a keyboard types are shaped while it idles: the first
// echo of each finds its glyphs and shapes nothing.
TEST(TerminalViewDrawingTest, TypedCharactersAreShapedBeforeTheirFirstEcho) {
    // A size no other test and no earlier run in this process draws, so that only this view
    // shapes in it.
    static int pixelSize = 40;
    QFont font = testing::pinnedFont();
    font.setPixelSize(++pixelSize);
    TerminalView view(font);
    view.getTerminal().logSink = [](std::string_view) {};
    view.QWidget::resize(400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const CellGlyphCache::FontGlyphs& glyphs =
        CellGlyphCache::shared().forFont(QFont(view.fontSet().normal, &view), view.logicalDpiY());
    // Every printable character but the space, which is never drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return glyphs.shapingCount() == '~' - ' '; }, 10000));
    const int shaped = glyphs.shapingCount();
    feedAndGrab(view, "echo Hello, World! {~/x_y} | sed 's/[0-9]*$//' && exit");
    EXPECT_EQ(glyphs.shapingCount(), shaped);
    // The rows draw from these glyphs: a character no keyboard types is shaped there.
    feedAndGrab(view, "\u00e9");
    EXPECT_EQ(glyphs.shapingCount(), shaped + 1);
}

// One cell's character in the fonts of the view, as a row of the fixture below feeds it.
struct Glyph {
    const char* text;
    int columns = 1;
    bool bold = false;
    bool italic = false;
};

const QFont& fontOf(const TerminalView& view, const Glyph& glyph) {
    const TerminalView::FontSet& fonts = view.fontSet();
    if (glyph.bold) {
        return glyph.italic ? fonts.boldItalic : fonts.bold;
    }
    return glyph.italic ? fonts.italic : fonts.normal;
}

// The text area of a paint of these rows made the slow and sure way: each character on its own
// through QPainter::drawText, at its cell's place on the baseline, in colour on the background.
QImage drawnOneByOne(const TerminalView& view, const QImage& like,
                     const std::vector<std::vector<Glyph>>& rows, const QColor& colour) {
    const TerminalView::CellDimension cell = view.cellDimension();
    QImage image(like.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(like.devicePixelRatio());
    image.fill(view.nativeBackgroundColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, view.fontSmoothing());
    painter.setPen(colour);
    const QFontMetricsF metrics(view.fontSet().normal, &view);
    const double descent = std::ceil(metrics.descent() + metrics.leading());
    for (size_t row = 0; row < rows.size(); ++row) {
        const double top = cell.height * static_cast<double>(row);
        int column = 0;
        for (const Glyph& glyph : rows[row]) {
            painter.save();
            const QString text = QString::fromUtf8(glyph.text);
            // An emoji in the font of its presentation, as the view chooses it.
            const QFont font = fontOf(view, glyph);
            const auto presented = PresentationFonts::shared().formats(text, font);
            painter.setFont(presented.isEmpty() ? font : presented.front().format.font());
            const double x = cell.width * column;
            if (text.toUcs4().size() > 1) {
                painter.setClipRect(
                    QRectF(x, top - cell.height, cell.width * glyph.columns, 3 * cell.height));
            }
            if (text != u" ") {
                painter.drawText(QPointF(x, top + cell.height - descent), text);
            }
            painter.restore();
            column += glyph.columns;
        }
    }
    return image;
}

std::string feedOf(const std::vector<std::vector<Glyph>>& rows) {
    std::string bytes = "\x1b[?25l\x1b[H\x1b[2J";
    for (const auto& row : rows) {
        for (const Glyph& glyph : row) {
            bytes += "\x1b[0;38;2;220;200;90m";
            bytes += glyph.bold ? "\x1b[1m" : "";
            bytes += glyph.italic ? "\x1b[3m" : "";
            bytes += glyph.text;
        }
        bytes += "\r\n";
    }
    return bytes;
}

// How many device pixels of the rows' area differ between two images.
int differingPixels(const QImage& a, const QImage& b, const TerminalView& view, int cols,
                    int rows) {
    const double ratio = a.devicePixelRatio();
    const int width = static_cast<int>(view.cellDimension().width * cols * ratio);
    const int height = static_cast<int>(view.cellDimension().height * rows * ratio);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// Glyphs drawn from what the view remembers of earlier paints look exactly as Qt draws each
// character, also where that memory could go stale: other styles of the same letters, a
// character of another width, clusters, characters the main font lacks (fallback fonts, none at
// all), a new font or size after the first paint.
TEST(TerminalViewDrawingTest, TextLooksExactlyAsQtDrawsEachCharacter) {
    const std::vector<std::vector<Glyph>> rows = {
        {{"a"},
         {"b"},
         {"g"},
         {"W"},
         {"{"},
         {"\u00e9"},
         {"\u03bb"},
         {"\u0416"},
         {"a", 1, true},
         {"b", 1, true},
         {"a", 1, false, true},
         {"g", 1, false, true},
         {"a", 1, true, true},
         {"W", 1, true, true},
         {"a"}},
        {{"\u6f22", 2},
         {"x"},
         {"\U0001F600", 2},
         {"\u2b50", 2},
         {"\u10a0"},
         {"\U0001D400"},
         {"\u0e01"},
         {"\ue000"},
         {"\u10a0", 1, true}},
        {{"e\u0301"},
         {"a\u0308\u0323"},
         {"\u10a0\u0301"},
         {"e\u0301", 1, true},
         {"o\u0302", 1, false, true}},
    };
    // Wide enough that no row wraps in the larger fonts.
    constexpr int cols = 32;
    auto view = shownView(cols, 8);
    const QColor colour(220, 200, 90);
    const QImage first = feedAndGrab(*view, feedOf(rows));
    EXPECT_EQ(differingPixels(first, drawnOneByOne(*view, first, rows, colour), *view, cols, 3), 0);
    // The same rows again in another font and size: no glyph of the first paint may return.
    for (const auto& [family, size] : {std::pair{"DejaVu Sans Mono", 17}, {"DejaVu Serif", 13}}) {
        QFont other(family);
        other.setPixelSize(size);
        view->setFont(other);
        const QImage again = feedAndGrab(*view, feedOf(rows));
        EXPECT_EQ(differingPixels(again, drawnOneByOne(*view, again, rows, colour), *view, 15, 3),
                  0)
            << family << " " << size;
    }
}

// Cells that start between pixels, where drawText's pen lands on a 64th of a pixel.
TEST(TerminalViewDrawingTest, TextLooksExactlyAsQtDrawsAtAFractionalScaleFactor) {
    testing::expectPassingAtScaleFactor(
        "1.5", QStringLiteral("TerminalViewDrawingTest.TextLooksExactlyAsQtDrawsEachCharacter"),
        "1 test");
}

// The pixel tests again at device pixel ratio 2, in a child run of this binary.
TEST(TerminalViewDrawingTest, PixelTestsHoldAtScaleFactorTwo) {
    testing::expectPassingAtScaleFactor(
        "2", QStringLiteral("TerminalViewDrawingTest.*-*ScaleFactorTwo"), "20 tests");
}

} // namespace
} // namespace kestrix
